/*
 * Identifies network objects by their type name and reads their engineering fields by the scenario
 * file's field names. IsType and TypeName tolerate an object, type or name that is missing.
 * ShownTypeName and PropertiesDialogTitle look the type up in one table and fall back to the name
 * they were given. Value reads a field through whichever of the point, pipeline or spill-point
 * views fits the object, and MarkInletRatesPending flags every inlet on every layer.
 */
#include "network_values.h"

#include <vexil/diagramdata.h>
#include <vexil/network_objects.h>
#include <vexil/object.h>

#include <cstring>

namespace network {

// Copies of the type-name macros, so callers can compare against these without including the
// diagram library's object headers.
const char* const FLOW_INLET = FLOW_INLET_TYPE;
const char* const FLOW_OUTLET = FLOW_OUTLET_TYPE;
const char* const JUNCTION = JUNCTION_TYPE;
const char* const PIPE_JOIN = PIPE_JOIN_TYPE;
const char* const PIPELINE = PIPELINE_TYPE;
const char* const SPILL_POINT = SPILL_POINT_TYPE;
const char* const TEXT = TEXT_TYPE;

// False when the object, its type or the type's name is missing, so objects of any kind can be
// tested.
bool IsType(const diagram_object* obj, const char* typeName) {
    return obj && obj->type && obj->type->name && std::strcmp(obj->type->name, typeName) == 0;
}

const char* TypeName(const diagram_object* obj) {
    return obj && obj->type && obj->type->name ? obj->type->name : "<void>";
}

namespace {
struct ShownType {
    const char* type;
    const char* shown;
    const char* dialog;
};
// As the toolbar names the tools and the dialogs their titles.
const ShownType SHOWN_TYPES[] = {
    {FLOW_INLET_TYPE, "Flow inlet", "Flow Inlet Properties"},
    {FLOW_OUTLET_TYPE, "Flow outlet", "Flow Outlet Properties"},
    {JUNCTION_TYPE, "Junction", "Junction Properties"},
    {PIPE_JOIN_TYPE, "Pipe connection", "Connection Properties"},
    {PIPELINE_TYPE, "Pipeline", "Pipeline Properties"},
    {SPILL_POINT_TYPE, "Leakage point", "Leakage Properties"},
    {TEXT_TYPE, "Text", "Text"},
};
// A linear search of SHOWN_TYPES; a null or unknown name gives nullptr, and the two lookups below
// then return the name they were given.
const ShownType* shownType(const char* typeName) {
    for (const ShownType& t : SHOWN_TYPES)
        if (typeName && std::strcmp(typeName, t.type) == 0) return &t;
    return nullptr;
}
}  // namespace

const char* ShownTypeName(const char* typeName) {
    const ShownType* t = shownType(typeName);
    return t ? t->shown : typeName;
}

const char* PropertiesDialogTitle(const char* typeName) {
    const ShownType* t = shownType(typeName);
    return t ? t->dialog : typeName;
}

// The object is tried as a point object, then a pipeline, then a spill point, and the first view
// that fits decides. A field that view lacks, or an object no view fits, reads as 0.0, the same as
// a stored zero.
double Value(diagram_object* obj, const char* field) {
    auto is = [field](const char* name) { return std::strcmp(field, name) == 0; };
    if (point_object* node = as_point_object(obj)) {
        if (is("depth")) return node->depth;
        if (is("flowrate")) return node->flowrate;
        if (is("temp")) return node->temp;
        if (is("pressure")) return node->pressure;
        if (is("closingtime")) return node->closingtime;
    } else if (pipeline* p = as_pipeline(obj)) {
        if (is("length")) return p->length;
        if (is("diameter")) return p->diameter;
        if (is("roughness")) return p->roughness;
        if (is("heat_trans_coeff")) return p->heat_trans_coeff;
        if (is("amb_temp")) return p->amb_temp;
    } else if (spill_point* s = as_spill_point(obj)) {
        if (is("depth")) return s->depth;
        if (is("distance")) return s->distance;
        if (is("diameter")) return s->diameter;
        if (is("backpressure")) return s->backpressure;
    }
    return 0.0;
}

// Counts each flow inlet on every layer as it sets the inlet's pending flag; a null diagram marks
// nothing and gives 0.
int MarkInletRatesPending(diagram_data* diagram) {
    int marked = 0;
    for (guint i = 0; diagram && i < diagram->layers->len; ++i)
        for (GList* l = static_cast<layer*>(g_ptr_array_index(diagram->layers, i))->objects; l;
             l = l->next) {
            auto* obj = static_cast<diagram_object*>(l->data);
            if (!IsType(obj, FLOW_INLET)) continue;
            as_point_object(obj)->rate_pending = 1;
            ++marked;
        }
    return marked;
}

}  // namespace network
