// FlowInlet, FlowOutlet, Junction, PipeJoin, Pipeline and SpillPoint.
#include "vexil/network_objects.h"

#include <cmath>
#include <cstring>

#include "vexil/app_settings.h"
#include "vexil/dia_xml.h"
#include "vexil/renderer.h"

// A type's engineering values as (attribute name, field) rows, saved and
// loaded in row order; a missing attribute keeps the field's default, an
// empty or unreadable one keeps it too and sets the row's bit in the
// object's `repaired` mask.
struct real_value {
    // The attribute name, written and read as it stands; the order of the rows gives each value
    // its bit in the object's `repaired` mask.
    const char* name;
    // Points into the object's own field, so a row list is only good while that object lives.
    // Loading writes through it in place, and the value already there is the default.
    double* value;
};

// The attribute that lists the values repaired on an open and not yet
// confirmed, so that a save does not pass a repair off as an entered value.
static const char repaired_attribute[] = "repaired";
// Written false on an inlet whose rate waits to be entered or confirmed for
// the fluid the runs use.
static const char rate_entered_attribute[] = "rate_entered";

// Writes one real attribute per row, in row order. A file saved here lists the values in the same
// order that object_value_names returns their names.
static void save_values(xmlNodePtr node, const real_value* rows, int n) {
    for (int i = 0; i < n; i++) xml_add_real(xml_new_attribute(node, rows[i].name), *rows[i].value);
}

// Bit i is set when reading row i made the damage serial grow. For example, an empty "diameter"
// (row 1) on a Pipeline keeps the widened 0.508f and gives a mask of 0x2. A number stored as
// another kind of number does not move the serial, so it sets no bit.
static unsigned load_values(xmlNodePtr node, const real_value* rows, int n) {
    unsigned repaired = 0;
    for (int i = 0; i < n; i++) {
        const unsigned before = xml_damage_serial();
        *rows[i].value = xml_attr_single(node, rows[i].name, *rows[i].value);
        if (xml_damage_serial() != before) repaired |= 1u << i;
    }
    return repaired;
}

static void save_repaired(xmlNodePtr node, unsigned repaired, const char* const* names, int n) {
    // With no repairs nothing is written, so a file without the attribute reads back as fully
    // confirmed.
    if (repaired == 0) return;
    AttributeNode attr = xml_new_attribute(node, repaired_attribute);
    // Each set bit adds one string data node with that value's name. `names` must follow the same
    // order as the mask bits, which object_value_names provides.
    for (int i = 0; i < n; i++)
        if (repaired & (1u << i)) xml_add_string(attr, names[i]);
}

// The values a file lists as repaired before: they stay unconfirmed, and the
// open says so again.
static unsigned load_repaired(xmlNodePtr node, const char* const* names, int n) {
    // A missing attribute yields a null first data node, so the loop does not run and the result
    // is 0.
    AttributeNode attr = xml_find_attribute(node, repaired_attribute);
    unsigned repaired = 0;
    for (DataNode d = attr ? xml_attribute_data(attr) : nullptr; d; d = xml_data_next(d)) {
        // Data nodes that are not strings are skipped without any report.
        if (xml_data_type(d) != DATATYPE_STRING) continue;
        char* name = xml_data_string(d);
        // A null name skips the match, and a name not in `names` is ignored. The bit test means a
        // name listed twice is reported only once.
        for (int i = 0; name && i < n; i++)
            if (strcmp(name, names[i]) == 0 && !(repaired & (1u << i))) {
                repaired |= 1u << i;
                xml_damage_report_unconfirmed(node, names[i]);
            }
        // g_free accepts null, so a string that could not be read needs no separate branch.
        g_free(name);
    }
    return repaired;
}

// Re-read on each call, so labels made or loaded later follow the current settings.
double point_object_label_height() { return app_font_size_cm(APP_FONT_OBJECT_LABEL); }

// Starts empty at the origin; its position comes later from the owner's layout.
static text_block* new_label() {
    const Point origin{0, 0};
    return text_create("", font_name_intern("Arial"), point_object_label_height(), &origin,
                       &color_black, ALIGN_CENTER);
}

// ---- Point objects ----

static void point_object_layout(point_object* po, bool keep_centre) {
    // Sets the size, label position, connection points, bounding box and handles, all from
    // `corner` and the label's current metrics. The handles are updated last, once the size is
    // final.
    element* e = &po->elem;
    text_block* label = po->label;
    text_calc_metrics(label);
    // The symbol is never narrower than POINT_OBJECT_SIZE. A short label leaves the width at 0.6.
    double w = std::max(label->max_width, POINT_OBJECT_SIZE);
    // A label that grows keeps the symbol where it is.
    if (keep_centre) e->corner.x += (e->width - w) / 2;
    e->width = w;
    e->height = label->numlines * text_line_height(label) + LABEL_GAP + POINT_OBJECT_SIZE;
    // The label is centred on the symbol's x. Its first baseline sits the gap plus the ascent
    // below the symbol's bottom edge, at corner.y + 0.6 + 0.2 + ascent.
    Point lp{e->corner.x + w / 2, e->corner.y + POINT_OBJECT_SIZE + LABEL_GAP + label->ascent};
    text_set_position(label, &lp);
    // The symbol centre is 0.3 below the corner. The four points lie at that distance from it: the
    // top point is at corner.y and the bottom one at corner.y + 0.6.
    double cx = e->corner.x + w / 2, cy = e->corner.y + POINT_OBJECT_CP_OFFSET;
    po->connections[0].pos = {cx, cy - POINT_OBJECT_CP_OFFSET};
    po->connections[1].pos = {cx - POINT_OBJECT_CP_OFFSET, cy};
    po->connections[2].pos = {cx + POINT_OBJECT_CP_OFFSET, cy};
    po->connections[3].pos = {cx, cy + POINT_OBJECT_CP_OFFSET};
    element_update_bbox(e);
    Rectangle lb;
    text_calc_boundingbox(label, &lb, nullptr);
    // Widens the element's box to take in the label, which can lie outside the symbol.
    rectangle_union(&e->object.bounding_box, &lb);
    e->object.position = {cx, cy};
    element_update_handles(e);
}

// Keeps the symbol centre fixed, so a longer label grows the object equally to both sides.
void point_object_update_data(point_object* po) { point_object_layout(po, true); }

static void point_object_destroy(diagram_object* obj) {
    point_object* po = (point_object*)obj;
    element_destroy(&po->elem);
    text_destroy(po->label);
    // Cleared so that nothing can reach the label after it has been freed.
    po->label = nullptr;
}

static void point_object_begin_draw(renderer* r) {
    r->ops->set_fillstyle(r, 0);
    r->ops->set_linestyle(r, LINESTYLE_SOLID);
    r->ops->set_linewidth(r, POINT_OBJECT_LINE_WIDTH);
}

// The symbol's horizontal centre, which is also the label's.
static double symbol_cx(point_object* po) { return po->elem.corner.x + po->elem.width / 2; }

static void flow_inlet_draw(diagram_object* obj, renderer* r) {
    point_object* po = (point_object*)obj;
    point_object_begin_draw(r);
    double cx = symbol_cx(po), y = po->elem.corner.y;
    // The apex is at the top edge and the base 0.6 below it: a triangle pointing up.
    Point tri[3] = {{cx - 0.3, y + 0.6}, {cx + 0.3, y + 0.6}, {cx, y}};
    r->ops->fill_polygon(r, tri, 3, &color_black);
    r->ops->draw_polygon(r, tri, 3, &color_black);
    text_draw(po->label, r);
}

static void flow_outlet_draw(diagram_object* obj, renderer* r) {
    point_object* po = (point_object*)obj;
    point_object_begin_draw(r);
    double cx = symbol_cx(po), y = po->elem.corner.y;
    // The base is at the top edge and the apex 0.6 below it: a triangle pointing down.
    Point tri[3] = {{cx - 0.3, y}, {cx, y + 0.6}, {cx + 0.3, y}};
    r->ops->fill_polygon(r, tri, 3, &color_black);
    r->ops->draw_polygon(r, tri, 3, &color_black);
    text_draw(po->label, r);
}

static void circle_symbol(point_object* po, renderer* r) {
    // Centred on the same point as the connection points and the object position.
    Point c{symbol_cx(po), po->elem.corner.y + POINT_OBJECT_CP_OFFSET};
    r->ops->fill_ellipse(r, &c, POINT_OBJECT_SIZE, POINT_OBJECT_SIZE, &color_white);
    r->ops->draw_ellipse(r, &c, POINT_OBJECT_SIZE, POINT_OBJECT_SIZE, &color_black);
}

static void pipe_join_draw(diagram_object* obj, renderer* r) {
    point_object* po = (point_object*)obj;
    point_object_begin_draw(r);
    circle_symbol(po, r);
    text_draw(po->label, r);
}

static void junction_draw(diagram_object* obj, renderer* r) {
    point_object* po = (point_object*)obj;
    point_object_begin_draw(r);
    circle_symbol(po, r);
    // Each diagonal ends a·√2 ≈ 0.3 from the centre, which equals POINT_OBJECT_CP_OFFSET.
    double cx = symbol_cx(po), cy = po->elem.corner.y + POINT_OBJECT_CP_OFFSET, a = JUNCTION_ARM;
    Point p1{cx - a, cy - a}, p2{cx + a, cy + a}, p3{cx - a, cy + a}, p4{cx + a, cy - a};
    r->ops->draw_line(r, &p1, &p2, &color_black);
    r->ops->draw_line(r, &p3, &p4, &color_black);
    text_draw(po->label, r);
}

static double point_object_distance_from(diagram_object* obj, const Point* p) {
    return element_distance_from((element*)obj, p);
}

static void point_object_select(diagram_object* obj, const Point* clicked, renderer* r,
                                int just_selected) {
    point_object* po = (point_object*)obj;
    // Only a click on an object that was already selected can start label editing, and only at
    // least 0.7 below the corner. For example, with corner.y = 2, a click at y ≥ 2.7 falls on the
    // label, which starts at 0.8 below the corner.
    if (!just_selected && clicked->y >= po->elem.corner.y + LABEL_CLICK_BAND) {
        text_set_cursor(po->label, clicked, r);
        text_grab_focus(po->label, obj);
    }
    // Done on every select, including clicks that start no editing.
    element_update_handles(&po->elem);
}

// `to` is the symbol centre: the corner is placed w/2 to its left and 0.3 above it.
static void point_object_move(diagram_object* obj, const Point* to) {
    point_object* po = (point_object*)obj;
    // The label is measured first so that the width used for the corner matches the one that
    // layout will set.
    text_calc_metrics(po->label);
    double w = std::max(po->label->max_width, POINT_OBJECT_SIZE);
    po->elem.width = w;
    po->elem.corner = {to->x - w / 2, to->y - POINT_OBJECT_CP_OFFSET};
    // The corner is already derived from the centre, so keeping the centre here would shift the
    // corner twice.
    point_object_layout(po, false);
}

static void point_object_move_handle(diagram_object* obj, object_handle* h, const Point* to, int,
                                     int) {
    point_object* po = (point_object*)obj;
    element_move_handle(&po->elem, h->id, to);
    // The layout sets the width and height again from the label, so only the corner change made by
    // the handle lasts.
    point_object_layout(po, false);
}

static const object_ops flow_inlet_ops = {
    point_object_destroy,    flow_inlet_draw, point_object_distance_from,
    point_object_select,     nullptr,         point_object_move,
    point_object_move_handle};
static const object_ops flow_outlet_ops = {
    point_object_destroy,    flow_outlet_draw, point_object_distance_from,
    point_object_select,     nullptr,          point_object_move,
    point_object_move_handle};
static const object_ops junction_ops = {
    point_object_destroy,    junction_draw, point_object_distance_from,
    point_object_select,     nullptr,       point_object_move,
    point_object_move_handle};
static const object_ops pipe_join_ops = {
    point_object_destroy,    pipe_join_draw, point_object_distance_from,
    point_object_select,     nullptr,        point_object_move,
    point_object_move_handle};

// Any type other than the first three gets the PipeJoin operations.
static const object_ops* point_ops_for(object_type* type) {
    if (type == &flow_inlet_type) return &flow_inlet_ops;
    if (type == &flow_outlet_type) return &flow_outlet_ops;
    if (type == &junction_type) return &junction_ops;
    return &pipe_join_ops;
}

static void point_object_defaults(point_object* po, object_type* type) {
    // Every value starts at zero, so Junction and PipeJoin keep a zero closing time they never
    // use.
    po->depth = 0.0;
    po->flowrate = 0.0;
    po->pressure = 0.0;
    po->temp = 0.0;
    po->closingtime = 0;
    if (type == &flow_inlet_type) {
        po->temp = FLOW_INLET_DEFAULT_TEMP;
        po->closingtime = FLOW_INLET_DEFAULT_CLOSINGTIME;
    } else if (type == &flow_outlet_type) {
        po->closingtime = FLOW_OUTLET_DEFAULT_CLOSINGTIME;
    }
}

static point_object* point_object_new(object_type* type) {
    // g_new0 zeroes the whole record, so `repaired`, `rate_pending` and `label` start at 0 or
    // null.
    point_object* po = g_new0(point_object, 1);
    element_init(&po->elem, 4, 4);
    diagram_object* obj = &po->elem.object;
    obj->type = type;
    obj->ops = point_ops_for(type);
    // Links the object's connection slots to the embedded points, and each point back to the
    // object.
    for (int i = 0; i < 4; i++) {
        obj->connections[i] = &po->connections[i];
        po->connections[i].object = obj;
    }
    return po;
}

static diagram_object* point_object_create(object_type* type, const Point* start) {
    point_object* po = point_object_new(type);
    po->elem.corner = *start;
    po->label = new_label();
    // Width is set from the empty label before layout. Layout sets it again the same way, so the
    // corner stays at `start`.
    po->elem.width = std::max(po->label->max_width, POINT_OBJECT_SIZE);
    point_object_layout(po, false);
    // Runs after layout because layout does not touch the values; it must run before any value is
    // read back.
    point_object_defaults(po, type);
    return &po->elem.object;
}

// The real values of a point type in file order (closingtime, an integer, follows them).
static int point_object_values(point_object* po, real_value* rows) {
    // Writes at most three rows, the inlet's count, which is why callers pass rows[3]. Depth is
    // always row 0.
    object_type* type = po->elem.object.type;
    rows[0] = {"depth", &po->depth};
    if (type == &flow_inlet_type) {
        rows[1] = {"flowrate", &po->flowrate};
        rows[2] = {"temp", &po->temp};
        return 3;
    }
    if (type == &flow_outlet_type) {
        rows[1] = {"pressure", &po->pressure};
        return 2;
    }
    return 1;
}

static bool has_closing_time(object_type* type) {
    // Only the inlet and outlet have a closing time, saved and loaded as an integer after their
    // reals.
    return type == &flow_inlet_type || type == &flow_outlet_type;
}

static diagram_object* point_object_load(object_type* type, xmlNodePtr node) {
    point_object* po = point_object_new(type);
    // Restores the stored corner and size; the label read next may measure differently now.
    element_load(&po->elem, node);
    po->label = text_load_attribute(node, "label", point_object_label_height());
    if (!po->label) po->label = new_label();
    // The symbol centre of the file stays where it was.
    point_object_layout(po, true);
    // Defaults come after element_load and before load_values, which keeps them for missing or
    // damaged values.
    point_object_defaults(po, type);
    real_value rows[3];
    const int n = point_object_values(po, rows);
    po->repaired = load_values(node, rows, n);
    if (has_closing_time(type)) {
        const unsigned before = xml_damage_serial();
        po->closingtime = xml_attr_int(node, "closingtime", po->closingtime);
        // The closing time's bit comes right after the reals: an inlet has depth 0, flowrate 1,
        // temp 2 and closingtime 3; an outlet has depth 0, pressure 1 and closingtime 2.
        if (xml_damage_serial() != before) po->repaired |= 1u << n;
    }
    const char* names[OBJECT_MAX_VALUES];
    const int count = object_value_names(&po->elem.object, names);
    // Adds the repairs the file still lists from an earlier open to those found in this read.
    po->repaired |= load_repaired(node, names, count);
    if (type == &flow_inlet_type) {
        // No mark: the rate was entered (every file before the mark). A mark
        // that cannot be read says nothing of the fluid the rate was entered
        // for: the rate waits to be confirmed.
        const int entered = xml_find_attribute(node, rate_entered_attribute) ? 0 : 1;
        // A missing mark defaults to 1, so the rate is not pending. A mark that is present
        // defaults to 0, so if the reader falls back on the default, the rate stays pending. A
        // readable mark is used as it stands.
        po->rate_pending = !xml_attr_boolean(node, rate_entered_attribute, entered);
    }
    return &po->elem.object;
}

static void point_object_save(diagram_object* obj, xmlNodePtr node, const char*) {
    point_object* po = (point_object*)obj;
    // The order written here is the order that point_object_load reads back.
    element_save(&po->elem, node);
    text_save(po->label, node, "label");
    real_value rows[3];
    save_values(node, rows, point_object_values(po, rows));
    if (has_closing_time(obj->type))
        xml_add_int(xml_new_attribute(node, "closingtime"), po->closingtime);
    const char* names[OBJECT_MAX_VALUES];
    save_repaired(node, po->repaired, names, object_value_names(obj, names));
    // A rate that is not pending writes no mark, which reads back as entered.
    if (obj->type == &flow_inlet_type && po->rate_pending)
        xml_add_boolean(xml_new_attribute(node, rate_entered_attribute), 0);
}

// Builds a type's create and load entry points, which pass a fixed object_type to the shared
// point-object code. The create function does not write the handle out-parameters.
#define POINT_TYPE_OPS(prefix, type)                                                               \
    static diagram_object* prefix##_create(const Point* start, void*, object_handle**,             \
                                           object_handle**) {                                      \
        return point_object_create(&type, start);                                                  \
    }                                                                                              \
    static diagram_object* prefix##_load(xmlNodePtr node, int, const char*) {                      \
        return point_object_load(&type, node);                                                     \
    }                                                                                              \
    static object_type_ops prefix##_type_ops = {prefix##_create, prefix##_load, point_object_save, \
                                                nullptr};

// One set of entry points for each of the four point types. Each of their object_type records
// below refers to one.
POINT_TYPE_OPS(flow_inlet, flow_inlet_type)
POINT_TYPE_OPS(flow_outlet, flow_outlet_type)
POINT_TYPE_OPS(junction, junction_type)
POINT_TYPE_OPS(pipe_join, pipe_join_type)

object_type flow_inlet_type = {FLOW_INLET_TYPE, 1, nullptr, &flow_inlet_type_ops, nullptr, nullptr};
object_type flow_outlet_type = {FLOW_OUTLET_TYPE,      1,       nullptr,
                                &flow_outlet_type_ops, nullptr, nullptr};
object_type junction_type = {JUNCTION_TYPE, 1, nullptr, &junction_type_ops, nullptr, nullptr};
object_type pipe_join_type = {PIPE_JOIN_TYPE, 1, nullptr, &pipe_join_type_ops, nullptr, nullptr};

// ---- Pipeline ----

#define PIPELINE_VALUES(p)                                                                      \
    {                                                                                           \
        {"length", &(p)->length}, {"diameter", &(p)->diameter}, {"roughness", &(p)->roughness}, \
            {"heat_trans_coeff", &(p)->heat_trans_coeff}, {"amb_temp", &(p)->amb_temp},         \
    }

// Derives everything from the two endpoints and the label: the box, the position, the connection
// points along the line, the handles and the label position. `cpl` and `label` must be set before
// calling it.
void pipeline_update_data(pipeline* p) {
    connection* c = &p->conn;
    c->extra_spacing = {PIPELINE_END_EXTRA, PIPELINE_END_EXTRA, PIPELINE_END_EXTRA,
                        PIPELINE_END_EXTRA};
    connection_update_bbox(c);
    // The object's position is the first endpoint, which is also the point that pipeline_move
    // places.
    c->object.position = c->endpoints[0];
    connpoint_line_update(p->cpl, &c->endpoints[0], &c->endpoints[1]);
    connection_update_handles(c);
    text_calc_metrics(p->label);
    // Midpoint of the segment, used to anchor the label.
    Point m{(c->endpoints[0].x + c->endpoints[1].x) / 2,
            (c->endpoints[0].y + c->endpoints[1].y) / 2};
    double dx = c->endpoints[1].x - c->endpoints[0].x, dy = c->endpoints[1].y - c->endpoints[0].y;
    // Zero counts as positive: a vertical or horizontal line is "down-right".
    bool same_sign = (dx >= 0) == (dy >= 0);
    // Moves a centred label half its width plus the gap to one side, which leaves 0.2 between its
    // near edge and the midpoint. For example, with endpoints (0,0)-(1,1) the signs agree, so the
    // label goes left: x = 0.5 - (w/2 + 0.2).
    double shift = p->label->max_width / 2 + LABEL_GAP;
    // The baseline sits below the midpoint by the gap plus the ascent, on either side.
    Point lp{same_sign ? m.x - shift : m.x + shift, m.y + LABEL_GAP + p->label->ascent};
    text_set_position(p->label, &lp);
}

static void pipeline_destroy(diagram_object* obj) {
    pipeline* p = (pipeline*)obj;
    connection_destroy(&p->conn);
    // Cleared after freeing, as is the label.
    connpoint_line_destroy(p->cpl);
    p->cpl = nullptr;
    text_destroy(p->label);
    p->label = nullptr;
}

static void pipeline_draw(diagram_object* obj, renderer* r) {
    pipeline* p = (pipeline*)obj;
    r->ops->set_linewidth(r, PIPELINE_LINE_WIDTH);
    r->ops->set_linestyle(r, LINESTYLE_SOLID);
    r->ops->set_linecaps(r, 0);
    r->ops->draw_line(r, &p->conn.endpoints[0], &p->conn.endpoints[1], &color_black);
    text_draw(p->label, r);
}

static double pipeline_distance_from(diagram_object* obj, const Point* pt) {
    pipeline* p = (pipeline*)obj;
    // Hit testing allows for the drawn line width.
    return distance_line_point(&p->conn.endpoints[0], &p->conn.endpoints[1], PIPELINE_LINE_WIDTH,
                               pt);
}

static void pipeline_select(diagram_object* obj, const Point* clicked, renderer* r,
                            int just_selected) {
    pipeline* p = (pipeline*)obj;
    // Editing starts only on a later click that lands within LABEL_GAP of the label text.
    if (!just_selected && text_distance_from(p->label, clicked, r) <= LABEL_GAP) {
        text_set_cursor(p->label, clicked, r);
        text_grab_focus(p->label, obj);
    }
    connection_update_handles(&p->conn);
}

// `to` becomes the first endpoint, and the second keeps its offset. For example, (1,1)-(3,2) moved
// to (5,5) becomes (5,5)-(7,6).
static void pipeline_move(diagram_object* obj, const Point* to) {
    pipeline* p = (pipeline*)obj;
    Point d = p->conn.endpoints[1];
    point_sub(&d, &p->conn.endpoints[0]);
    p->conn.endpoints[0] = *to;
    point_add(&p->conn.endpoints[1], to, &d);
    pipeline_update_data(p);
}

static void pipeline_move_handle(diagram_object* obj, object_handle* h, const Point* to, int, int) {
    pipeline* p = (pipeline*)obj;
    // The connection moves the grabbed endpoint; the label and connection points follow in
    // update_data.
    connection_move_handle(&p->conn, h->id, to);
    pipeline_update_data(p);
}

static const object_ops pipeline_ops = {pipeline_destroy,    pipeline_draw, pipeline_distance_from,
                                        pipeline_select,     nullptr,       pipeline_move,
                                        pipeline_move_handle};

static pipeline* pipeline_new() {
    // The record is zeroed, so `cpl`, `label` and `repaired` start null or 0. Callers fill in the
    // first two before any update.
    pipeline* p = g_new0(pipeline, 1);
    connection_init(&p->conn, 2, 0);
    p->conn.object.type = &pipeline_type;
    p->conn.object.ops = &pipeline_ops;
    p->length = 0.0;
    p->diameter = PIPELINE_DEFAULT_DIAMETER;
    p->roughness = PIPELINE_DEFAULT_ROUGHNESS;
    p->heat_trans_coeff = PIPELINE_DEFAULT_HEAT_TRANS;
    p->amb_temp = PIPELINE_DEFAULT_AMB_TEMP;
    return p;
}

// The new pipe runs one unit down and right from `start`. Both endpoint handles are handed back to
// the caller.
static diagram_object* pipeline_create(const Point* start, void*, object_handle** h1,
                                       object_handle** h2) {
    pipeline* p = pipeline_new();
    p->conn.endpoints[0] = *start;
    p->conn.endpoints[1] = {start->x + 1.0, start->y + 1.0};
    p->cpl = connpoint_line_create(&p->conn.object, PIPELINE_DEFAULT_NUMCP);
    p->label = new_label();
    pipeline_update_data(p);
    *h1 = &p->conn.endpoint_handles[0];
    *h2 = &p->conn.endpoint_handles[1];
    return &p->conn.object;
}

static diagram_object* pipeline_load(xmlNodePtr node, int, const char*) {
    pipeline* p = pipeline_new();
    connection_load(&p->conn, node);
    // The stored number of connection points is used, with PIPELINE_DEFAULT_NUMCP when it is
    // missing.
    p->cpl = connpoint_line_load(&p->conn.object, node, "numcp", PIPELINE_DEFAULT_NUMCP, nullptr);
    p->label = text_load_attribute(node, "label", point_object_label_height());
    if (!p->label) p->label = new_label();
    // The rows point into `p`, so their defaults are the ones pipeline_new set.
    const real_value rows[] = PIPELINE_VALUES(p);
    p->repaired = load_values(node, rows, G_N_ELEMENTS(rows));
    const char* names[OBJECT_MAX_VALUES];
    p->repaired |= load_repaired(node, names, object_value_names(&p->conn.object, names));
    // Runs last: it needs the `cpl` and label that were loaded above.
    pipeline_update_data(p);
    return &p->conn.object;
}

static void pipeline_save(diagram_object* obj, xmlNodePtr node, const char*) {
    pipeline* p = (pipeline*)obj;
    connection_save(&p->conn, node);
    connpoint_line_save(p->cpl, node, "numcp");
    text_save(p->label, node, "label");
    // The same row order as pipeline_load, so the bit order of `repaired` matches
    // object_value_names.
    const real_value rows[] = PIPELINE_VALUES(p);
    save_values(node, rows, G_N_ELEMENTS(rows));
    const char* names[OBJECT_MAX_VALUES];
    save_repaired(node, p->repaired, names, object_value_names(obj, names));
}

static object_type_ops pipeline_type_ops = {pipeline_create, pipeline_load, pipeline_save, nullptr};
object_type pipeline_type = {PIPELINE_TYPE, 1, nullptr, &pipeline_type_ops, nullptr, nullptr};

// ---- SpillPoint ----

#define SPILL_POINT_VALUES(sp)                                                                 \
    {                                                                                          \
        {"depth", &(sp)->depth}, {"distance", &(sp)->distance}, {"diameter", &(sp)->diameter}, \
            {"backpressure", &(sp)->backpressure},                                             \
    }

// The size is fixed at 0.6 square. The custom handle sits 0.3 right of and 0.4 below the corner,
// the object position at the square's centre (0.3, 0.3).
void spill_point_update_data(spill_point* sp) {
    element* e = &sp->elem;
    e->width = POINT_OBJECT_SIZE;
    e->height = POINT_OBJECT_SIZE;
    sp->custom_handle.pos = {e->corner.x + 0.3, e->corner.y + 0.4};
    element_update_bbox(e);
    e->object.position = {e->corner.x + 0.3, e->corner.y + 0.3};
    element_update_handles(e);
}

// A spill point has no label, so only the element is freed.
static void spill_point_destroy(diagram_object* obj) { element_destroy((element*)obj); }

static void spill_point_draw(diagram_object* obj, renderer* r) {
    spill_point* sp = (spill_point*)obj;
    double cx = sp->elem.corner.x + sp->elem.width / 2, y = sp->elem.corner.y;
    // Traces the triangle outline from its base-left corner back to it, then along the base to its
    // quarter point. It is drawn as a polyline and not filled.
    Point pts[5] = {{cx - 0.3, y + 0.6},
                    {cx + 0.3, y + 0.6},
                    {cx, y},
                    {cx - 0.3, y + 0.6},
                    {cx - 0.15, y + 0.6}};
    r->ops->set_fillstyle(r, 0);
    r->ops->set_linestyle(r, LINESTYLE_SOLID);
    r->ops->set_linewidth(r, PIPELINE_LINE_WIDTH);
    r->ops->draw_polyline(r, pts, 5, &color_red);
}

static double spill_point_distance_from(diagram_object* obj, const Point* p) {
    return element_distance_from((element*)obj, p);
}

// There is no text to edit, so a select only updates the handles.
static void spill_point_select(diagram_object* obj, const Point*, renderer*, int) {
    element_update_handles((element*)obj);
}

static void spill_point_move(diagram_object* obj, const Point* to) {
    spill_point* sp = (spill_point*)obj;
    // `to` is the symbol centre, 0.3 below the corner.
    sp->elem.corner = {to->x - sp->elem.width / 2, to->y - 0.3};
    spill_point_update_data(sp);
}

static void spill_point_move_handle(diagram_object* obj, object_handle* h, const Point* to, int,
                                    int) {
    spill_point* sp = (spill_point*)obj;
    // A handle id above 7 moves the whole symbol so that the handle lands on `to`. The offsets
    // (w/2, 0.4) match where spill_point_update_data puts the custom handle.
    if (h->id > 7)
        sp->elem.corner = {to->x - sp->elem.width / 2, to->y - 0.4};
    else
        element_move_handle(&sp->elem, h->id, to);
    spill_point_update_data(sp);
}

static const object_ops spill_point_ops = {
    spill_point_destroy,    spill_point_draw, spill_point_distance_from,
    spill_point_select,     nullptr,          spill_point_move,
    spill_point_move_handle};

static spill_point* spill_point_new() {
    spill_point* sp = g_new0(spill_point, 1);
    // The element gets five handle slots. The fifth, index 4, is the connectable custom handle set
    // below.
    element_init(&sp->elem, 5, 0);
    diagram_object* obj = &sp->elem.object;
    obj->type = &spill_point_type;
    obj->ops = &spill_point_ops;
    // Its position is filled in by spill_point_update_data.
    sp->custom_handle = {HANDLE_CUSTOM1, HANDLE_MAJOR_CONTROL, {0, 0}, HANDLE_CONNECTABLE, nullptr};
    obj->handles[4] = &sp->custom_handle;
    sp->depth = 0.0;
    sp->distance = SPILL_POINT_DEFAULT_DISTANCE;
    sp->diameter = SPILL_POINT_DEFAULT_DIAMETER;
    sp->backpressure = 0.0;
    return sp;
}

static diagram_object* spill_point_create(const Point* start, void*, object_handle**,
                                          object_handle**) {
    spill_point* sp = spill_point_new();
    sp->elem.corner = *start;
    spill_point_update_data(sp);
    return &sp->elem.object;
}

static diagram_object* spill_point_load(xmlNodePtr node, int, const char*) {
    spill_point* sp = spill_point_new();
    element_load(&sp->elem, node);
    // The layout depends only on the element, so it may come before the values.
    spill_point_update_data(sp);
    const real_value rows[] = SPILL_POINT_VALUES(sp);
    sp->repaired = load_values(node, rows, G_N_ELEMENTS(rows));
    const char* names[OBJECT_MAX_VALUES];
    sp->repaired |= load_repaired(node, names, object_value_names(&sp->elem.object, names));
    return &sp->elem.object;
}

static void spill_point_save(diagram_object* obj, xmlNodePtr node, const char*) {
    spill_point* sp = (spill_point*)obj;
    element_save(&sp->elem, node);
    const real_value rows[] = SPILL_POINT_VALUES(sp);
    save_values(node, rows, G_N_ELEMENTS(rows));
    const char* names[OBJECT_MAX_VALUES];
    save_repaired(node, sp->repaired, names, object_value_names(obj, names));
}

static object_type_ops spill_point_type_ops = {spill_point_create, spill_point_load,
                                               spill_point_save, nullptr};
object_type spill_point_type = {SPILL_POINT_TYPE,      1,       nullptr,
                                &spill_point_type_ops, nullptr, nullptr};

// ---- Lookup ----

point_object* as_point_object(diagram_object* obj) {
    // A null object, or one of any other type, gives null.
    if (obj && (obj->type == &flow_inlet_type || obj->type == &flow_outlet_type ||
                obj->type == &junction_type || obj->type == &pipe_join_type))
        return (point_object*)obj;
    return nullptr;
}

pipeline* as_pipeline(diagram_object* obj) {
    return obj && obj->type == &pipeline_type ? (pipeline*)obj : nullptr;
}

spill_point* as_spill_point(diagram_object* obj) {
    return obj && obj->type == &spill_point_type ? (spill_point*)obj : nullptr;
}

// Spill points and other types have no label, so they give null.
text_block* object_label(diagram_object* obj) {
    if (point_object* po = as_point_object(obj)) return po->label;
    if (pipeline* p = as_pipeline(obj)) return p->label;
    if (text_object* t = as_text_object(obj)) return t->text;
    return nullptr;
}

void object_set_label(diagram_object* obj, const char* str) {
    text_block* label = object_label(obj);
    // Objects without a label are left untouched.
    if (!label) return;
    text_set_string(label, str);
    // Lays out the object that owns the label again; a point object keeps its symbol centre.
    if (point_object* po = as_point_object(obj))
        point_object_update_data(po);
    else if (pipeline* p = as_pipeline(obj))
        pipeline_update_data(p);
    else if (text_object* t = as_text_object(obj))
        text_object_update_data(t);
}

// ---- Values the user has to confirm ----

int object_value_names(diagram_object* obj, const char** names) {
    // `names` must have room for OBJECT_MAX_VALUES entries. The counts are: Pipeline 5, FlowInlet
    // 4, SpillPoint 4, FlowOutlet 3, Junction and PipeJoin 1, any other type 0. Index i names bit
    // i of the repaired mask.
    int n = 0;
    if (point_object* po = as_point_object(obj)) {
        real_value rows[3];
        n = point_object_values(po, rows);
        for (int i = 0; i < n; i++) names[i] = rows[i].name;
        if (has_closing_time(obj->type)) names[n++] = "closingtime";
    } else if (pipeline* p = as_pipeline(obj)) {
        const real_value rows[] = PIPELINE_VALUES(p);
        for (const real_value& r : rows) names[n++] = r.name;
    } else if (spill_point* sp = as_spill_point(obj)) {
        const real_value rows[] = SPILL_POINT_VALUES(sp);
        for (const real_value& r : rows) names[n++] = r.name;
    }
    return n;
}

// Text objects and other types have no mask, so they give null.
static unsigned* repaired_mask(diagram_object* obj) {
    if (point_object* po = as_point_object(obj)) return &po->repaired;
    if (pipeline* p = as_pipeline(obj)) return &p->repaired;
    if (spill_point* sp = as_spill_point(obj)) return &sp->repaired;
    return nullptr;
}

int object_repaired_values(diagram_object* obj, const char** names) {
    const unsigned* mask = repaired_mask(obj);
    // An object with no mask, or no repairs, returns 0 without touching `names`.
    if (!mask || *mask == 0) return 0;
    const char* all[OBJECT_MAX_VALUES];
    const int n = object_value_names(obj, all);
    int found = 0;
    // Each set bit gives one name, in mask order. For example, a Pipeline mask of 0b1010 yields
    // "diameter" and "heat_trans_coeff".
    for (int i = 0; i < n; i++)
        if (*mask & (1u << i)) names[found++] = all[i];
    return found;
}

// Clears both the repair mask and an inlet's pending rate, so the next save writes neither the
// repaired list nor the rate mark.
int object_confirm_values(diagram_object* obj) {
    unsigned* mask = repaired_mask(obj);
    int changed = mask && *mask != 0;
    if (mask) *mask = 0;
    if (point_object* po = as_point_object(obj)) {
        // On non-inlets `rate_pending` stays 0, as zeroed at creation, so this changes nothing for
        // them.
        changed = changed || po->rate_pending;
        po->rate_pending = 0;
    }
    return changed;
}
