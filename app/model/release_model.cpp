/*
 * Turns a drawn pipeline network into the discharge library's input record, and refuses anything
 * the library could not run with the number of the object concerned. ValidateNetwork resets its
 * state, numbers every object and checks the values, then walks the tree upstream from the single
 * outlet. ParseBranch takes one pipeline, follows pipe connections within the same branch, and
 * hands over to ParseJunction or ParseInlet at a junction or inlet, where new branches start.
 * m_pending holds the objects not yet reached, so an object reached twice, or never reached,
 * breaks the tree rule. ComputeBranchCoordinates then turns lengths along the pipes into
 * horizontal positions before the library limits and property tables are checked.
 */
#include "release_model.h"

#include "fluid_tables.h"
#include "network_check.h"
#include "network_values.h"
#include "repair_messages.h"
#include "system_settings.h"

#include <vexil/diagramdata.h>
#include <vexil/object.h>

#include <cmath>
#include <fstream>
#include <new>

using network::IsType;
using network::Value;
using Record = orvane::ReleaseInput;

namespace {

constexpr float MIN_PIPELINE_LENGTH = 30.0f;  // m

// A refusal carries the object's number so the dialog can point at it; a null object gives 0, the
// same as a refusal of the whole network.
[[noreturn]] void fail(unsigned id, const diagram_object* obj) {
    throw ValidationError{id, obj ? obj->xref : 0};
}

// A fault of one pipeline or junction names it by its label, where it has one,
// as zef_run names the object of a refusal.
[[noreturn]] void failNamed(unsigned id, unsigned namedId, diagram_object* obj) {
    // An object without a label has a title equal to its shown type name; it is refused with the
    // plain id instead of the named one.
    const QString title = network::ObjectTitle(obj);
    if (title == QString::fromUtf8(network::ShownTypeName(network::TypeName(obj)))) fail(id, obj);
    throw ValidationError{namedId, obj->xref, {title}};
}

}  // namespace

// Orders objects by number, then by address, so two objects with the same number stay distinct; a
// set of objects walks them in drawing order because numbers are given in that order.
bool CReleaseModel::ByXref::operator()(const diagram_object* a, const diagram_object* b) const {
    if (a->xref != b->xref) return a->xref < b->xref;
    return a < b;
}

CReleaseModel::CReleaseModel() = default;
CReleaseModel::~CReleaseModel() = default;

// A change of fluid makes any earlier validation stale, because the confirmed inlet rates and the
// fluid tables depend on it; setting the same class again keeps it.
void CReleaseModel::SetFluidClass(int fluidClass) {
    if (fluidClass == m_fluidClass) return;
    m_fluidClass = fluidClass;
    m_validated = false;
    m_upToDate = false;
}

void CReleaseModel::CheckRepairedSetup() const {
    if (m_repairedSetup.isEmpty()) return;
    const RepairedValueShown shown = ShownSetupValue(m_control, m_repairedSetup.front());
    throw RepairRefusal(shown.place, shown.label, shown.value, shown.place);
}

// Unlike ValidateNetwork, this walks every layer and builds nothing. It returns the first repaired
// or unconfirmed value as a refusal, or one with id 0 when there is none.
ValidationError CReleaseModel::CheckEnteredValues(diagram_data* diagram) const {
    try {
        CheckRepairedSetup();
        for (guint k = 0; diagram && diagram->layers && k < diagram->layers->len; ++k)
            for (GList* l = static_cast<layer*>(g_ptr_array_index(diagram->layers, k))->objects; l;
                 l = l->next)
                network::CheckConfirmedValues(static_cast<diagram_object*>(l->data), m_fluidClass);
    } catch (const ValidationError& e) {
        return e;
    }
    return ValidationError{0, 0};
}

bool CReleaseModel::ValidateNetwork(diagram_data* diagram, float gasDensity, float oilDensity,
                                    float gasOilRatio, float waterCut,
                                    const std::vector<FluidComponent>& components,
                                    const char* resultPath) {
    m_validated = false;
    m_upToDate = false;
    m_input.reset();
    m_errors.clear();
    m_warning.clear();
    m_inlets.clear();
    m_diagram = diagram;
    m_pending.clear();
    m_traceLevel = 0;
    // One open of the trace file for the whole walk, closed when it ends.
    m_trace.reset();
    if (app_diagnostic_mode() != 0)
        m_trace = std::make_unique<std::ofstream>(app_trace_path(), std::ios::app);

    try {
        try {
            // Only a failed allocation becomes IDS_OUT_OF_MEMORY; any exception other than
            // ValidationError becomes IDS_INTERNAL_CHECK below.
            m_input = std::make_unique<Record>();
        } catch (const std::bad_alloc&) {
            throw ValidationError{IDS_OUT_OF_MEMORY, 0};
        }
        Record& in = *m_input;
        in.SetResultFileName(resultPath);
        // A run setting the user never entered is not run on.
        CheckRepairedSetup();

        if (!diagram || !diagram->layers || diagram->layers->len != 1)
            throw ValidationError{IDS_FILE_STRUCTURE, 0};
        auto* lay = static_cast<layer*>(g_ptr_array_index(diagram->layers, 0));
        // Every object gets its number before the walk, in drawing order, so
        // the sets below are ordered and the record can name every object.
        for (GList* l = lay->objects; l; l = l->next)
            object_assign_xref(diagram, static_cast<diagram_object*>(l->data));
        // Every object starts pending and the walk removes each one it reaches, so anything left
        // afterwards other than text is not joined to the tree.
        for (GList* l = lay->objects; l; l = l->next)
            m_pending.insert(static_cast<diagram_object*>(l->data));
        // A value the user never entered (a repair, a rate of the other fluid)
        // is not run on.
        for (diagram_object* obj : m_pending) network::CheckConfirmedValues(obj, m_fluidClass);
        // The library refuses a record with anything but numbers in it.
        for (diagram_object* obj : m_pending) network::CheckFiniteValues(obj);
        for (diagram_object* obj : m_pending) network::CheckSubseaLimits(obj);
        m_leakPlace = {};

        diagram_object* outlet = FindObjectOfType(m_pending, network::FLOW_OUTLET);
        if (!outlet) throw ValidationError{IDS_NO_OUTLET_OR_NOT_TREE, 0};
        // FindObjectOfType took the first outlet out of the set, so finding another one means the
        // drawing has two.
        if (FindObjectOfType(m_pending, network::FLOW_OUTLET)) fail(IDS_ONE_OUTLET_ONLY, outlet);
        in.outlet_obj = outlet->xref;
        in.bnd.POUT = static_cast<float>(Value(outlet, "pressure"));
        in.bnd.TCLOUT = static_cast<float>(Value(outlet, "closingtime"));

        ObjectSet first;
        // With no object to come from, the count is simply the outlet's distinct neighbours, and
        // that has to be one pipe.
        if (CollectNeighbours(nullptr, outlet, first) != 1) fail(IDS_OUTLET_SINGLE_PIPE, outlet);

        if (m_trace) *m_trace << "\n--- Parsing tree of pipeline branches: ---\n";
        TraceParse(outlet);
        // The outlet is at x = 0, and each pipeline upstream starts at minus its length along the
        // pipes to the outlet, so x only decreases along the walk.
        ParseBranch(outlet, *first.begin(), 0.0f, static_cast<float>(Value(outlet, "depth")));

        if (in.leak_obj == 0) throw ValidationError{IDS_NO_LEAK, 0};
        for (diagram_object* left : m_pending)
            if (!IsType(left, network::TEXT)) fail(IDS_NO_OUTLET_OR_NOT_TREE, left);

        // The outlet's branch is added after every branch upstream of it, so its index is NBR - 1;
        // the coordinates start there and spread upstream.
        ComputeBranchCoordinates(in.net.NBR - 1, 0.0f);
        network::CheckLibraryLimits(in, m_leakPlace, m_control.TUSER, diagram);

        BuildFluidTables(in, m_fluidClass, gasDensity, oilDensity, gasOilRatio, waterCut,
                         components, m_warning);
        network::CheckPropertyTableRange(in);

        if (m_trace) DumpNetwork();
        NoteInletRates();
        m_validated = true;
    } catch (const ValidationError& e) {
        m_errors.push_back(e);
    } catch (...) {
        m_errors.push_back({IDS_INTERNAL_CHECK, 0});
    }
    m_pending.clear();
    m_diagram = nullptr;
    m_trace.reset();
    return m_validated;
}

// Removes and returns the lowest-numbered object of the type, or nullptr. The removal is what lets
// a second call find another one, and keeps the found object out of later loops over the set.
diagram_object* CReleaseModel::FindObjectOfType(ObjectSet& set, const char* typeName) {
    for (auto it = set.begin(); it != set.end(); ++it)
        if (IsType(*it, typeName)) {
            diagram_object* obj = *it;
            set.erase(it);
            return obj;
        }
    return nullptr;
}

// Collects the objects attached at this object's connection points and those its handles attach
// to, skipping text. Links to from or to the object itself are counted in back, not listed. The
// result is the number of distinct others plus one if there is any back link. Example: a pipeline
// reached from the outlet, with its other handle on a junction, gives neighbours {junction}, back
// 1 and result 2.
int CReleaseModel::CollectNeighbours(diagram_object* from, diagram_object* obj,
                                     ObjectSet& neighbours, int* backLinks) {
    neighbours.clear();
    int back = 0;
    auto consider = [&](diagram_object* other) {
        if (!other || IsType(other, network::TEXT)) return;
        if (other == from || other == obj)
            ++back;
        else
            neighbours.insert(other);
    };
    for (int i = 0; i < obj->num_connections; ++i) {
        connection_point* cp = obj->connections[i];
        if (!cp) continue;
        for (GList* l = cp->connected; l; l = l->next)
            consider(static_cast<diagram_object*>(l->data));
    }
    for (int i = 0; i < obj->num_handles; ++i) {
        object_handle* h = obj->handles[i];
        if (h && h->connected_to) consider(h->connected_to->object);
    }
    if (backLinks) *backLinks = back;
    return static_cast<int>(neighbours.size()) + (back > 0 ? 1 : 0);
}

int CReleaseModel::TakeObject(diagram_object* obj) {
    auto it = m_pending.find(obj);
    if (it == m_pending.end()) fail(IDS_NO_OUTLET_OR_NOT_TREE, obj);  // reached twice
    m_pending.erase(it);
    return object_assign_xref(m_diagram, obj);
}

// Branch indices are 0-based and given in the order branches finish, so every branch comes after
// all those upstream of it; the library's own lists use the index plus 1.
int CReleaseModel::AddBranch(int startObj, int nameObj) {
    Record& in = *m_input;
    if (in.net.NBR == orvane::MAX_BRANCHES) throw ValidationError{IDS_MAX_BRANCHES, startObj};
    const int k = in.net.NBR++;
    in.branch_start_obj[k] = startObj;
    in.branch_name_obj[k] = nameObj;
    return k;
}

// Takes one pipeline whose downstream end meets from at x and depth, and walks on upstream. Its
// segment is appended only after the recursion returns, so segment 0 of a branch is the branch's
// most upstream pipeline. Returns the 0-based branch the pipeline joined.
int CReleaseModel::ParseBranch(diagram_object* from, diagram_object* pipe, float x, float depth) {
    Record& in = *m_input;
    TraceParse(pipe);
    ++m_traceLevel;
    TakeObject(pipe);
    ObjectSet neighbours;
    int backLinks = 0;
    int count = CollectNeighbours(from, pipe, neighbours, &backLinks);
    if (backLinks > 1) fail(IDS_NO_OUTLET_OR_NOT_TREE, pipe);  // a loop back to where we came from
    if (!IsType(pipe, network::PIPELINE)) fail(IDS_ONLY_PIPELINES_AT_NODES, pipe);

    diagram_object* spill = FindObjectOfType(neighbours, network::SPILL_POINT);
    if (count - (spill ? 1 : 0) < 2)
        failNamed(IDS_PIPELINE_BOTH_ENDS, IDS_PIPELINE_BOTH_ENDS_NAMED, pipe);
    const double length = Value(pipe, "length");
    // Written negated so that a NaN length is refused as well.
    if (!(length >= MIN_PIPELINE_LENGTH)) fail(IDS_PIPELINE_TOO_SHORT, pipe);

    // The upstream end in the provisional frame: a 100 m pipeline ending at x = -250 starts at u =
    // -350.
    const float u = static_cast<float>(x - length);
    float upDepth = 0.0f;
    bool found = false;
    int branch = -1;
    for (diagram_object* node : neighbours) {
        // A pipe connection continues the same branch: its one other pipeline is walked with this
        // pipeline's start as its end, and that pipeline's branch becomes this one's.
        if (IsType(node, network::PIPE_JOIN)) {
            if (found) failNamed(IDS_PIPELINE_BOTH_ENDS, IDS_PIPELINE_BOTH_ENDS_NAMED, pipe);
            TraceParse(node);
            TakeObject(node);
            upDepth = static_cast<float>(Value(node, "depth"));
            ObjectSet beyond;
            if (CollectNeighbours(pipe, node, beyond) != 2) fail(IDS_CONNECTION_TWO_PIPES, node);
            if (beyond.size() != 1 || !IsType(*beyond.begin(), network::PIPELINE))
                fail(IDS_INTERNAL_CHECK, node);
            ++m_traceLevel;
            branch = ParseBranch(node, *beyond.begin(), u, upDepth);
            --m_traceLevel;
            found = true;
        } else if (IsType(node, network::JUNCTION)) {
            if (found) failNamed(IDS_PIPELINE_BOTH_ENDS, IDS_PIPELINE_BOTH_ENDS_NAMED, pipe);
            int j = ParseJunction(pipe, node, u, upDepth);
            branch = AddBranch(pipe->xref, in.junction_obj[j]);
            if (in.net.NBJ[j] == orvane::MAX_BRANCHES_PER_JUNCTION)
                failNamed(IDS_MAX_PIPES_AT_JUNCTION, IDS_MAX_PIPES_AT_JUNCTION_NAMED, pipe);
            in.IBJ(j, in.net.NBJ[j]++) = branch + 1;  // the branch leaving the junction, last
            found = true;
        } else if (IsType(node, network::SPILL_POINT)) {
            fail(IDS_ONE_LEAK_ONLY, node);
        } else if (IsType(node, network::PIPELINE)) {
            fail(IDS_PIPELINES_DIRECT, node);
        } else {
            branch = ParseInlet(pipe, node, upDepth);
            if (found) failNamed(IDS_PIPELINE_BOTH_ENDS, IDS_PIPELINE_BOTH_ENDS_NAMED, pipe);
            found = true;
        }
    }
    if (!found) failNamed(IDS_PIPELINE_BOTH_ENDS, IDS_PIPELINE_BOTH_ENDS_NAMED, pipe);

    BRREC& br = in.br[branch];
    if (br.NPIPE == orvane::MAX_SEGMENTS) failNamed(IDS_MAX_SEGMENTS, IDS_MAX_SEGMENTS_NAMED, pipe);
    const int s = br.NPIPE++;
    in.segment_obj[branch][s] = pipe->xref;
    PIPSEG& seg = br.PIPE[s];
    seg.NSECT = 0;
    seg.DIAM = static_cast<float>(Value(pipe, "diameter"));
    seg.ROUGH = static_cast<float>(Value(pipe, "roughness"));
    seg.HTC = static_cast<float>(Value(pipe, "heat_trans_coeff"));
    seg.TAMB = static_cast<float>(Value(pipe, "amb_temp"));
    seg.XSTA = u;
    // Depths are stored as negative heights: a pipeline from 80 m deep to 20 m deep has ZSTA -80
    // and ZEND -20.
    seg.ZSTA = -upDepth;
    seg.XEND = x;
    seg.ZEND = -depth;
    if (s == 0) {
        br.XBR0 = seg.XSTA;
        br.ZBR0 = seg.ZSTA;
    }

    if (spill) {
        TraceParse(spill);
        TakeObject(spill);
        if (in.leak_obj != 0) fail(IDS_ONE_LEAK_ONLY, spill);
        // The library places the leak by its distance along the branch: the
        // lengths of the pipelines upstream of this one on the branch, plus
        // the leak's distance along this pipeline. Until the coordinates are
        // computed, XSTA holds minus the length along the pipelines to the
        // outlet, so that sum is XSTA of this segment minus XSTA of the first.
        double upstream = 0.0;
        // Example: upstream segments of 500 m and 300 m, with the leak 120 m along this pipeline,
        // give LEKX = 920 m from the start of the branch.
        for (int i = 0; i < s; ++i)
            upstream += static_cast<double>(br.PIPE[i].XEND) - br.PIPE[i].XSTA;
        in.lek.LEKTYP = 0;
        in.lek.LEKBR = branch + 1;
        in.lek.LEKX = static_cast<float>(upstream + Value(spill, "distance"));
        in.lek.LEKDIA = static_cast<float>(Value(spill, "diameter"));
        in.lek.LEKPB = static_cast<float>(Value(spill, "backpressure"));
        in.leak_amb_temp = static_cast<float>(Value(pipe, "amb_temp"));
        in.leak_depth = static_cast<float>(Value(spill, "depth"));
        in.leak_obj = spill->xref;
        m_leakPlace = {branch, s, Value(spill, "distance"), length};
    }
    --m_traceLevel;
    return branch;
}

// Parses every pipeline at the junction other than the one it came from, each as its own branch
// ending at x, then registers the junction with those branches in order. Returns the junction's
// index; depth receives the junction's depth, which becomes the start depth of the pipeline
// downstream.
int CReleaseModel::ParseJunction(diagram_object* from, diagram_object* junction, float x,
                                 float& depth) {
    Record& in = *m_input;
    TraceParse(junction);
    TakeObject(junction);
    ObjectSet neighbours;
    // Fewer than two counted links are refused at once; the rule that at least two pipelines flow
    // in is checked after the walk below.
    if (CollectNeighbours(from, junction, neighbours) < 2)
        failNamed(IDS_JUNCTION_THREE_BRANCHES, IDS_JUNCTION_THREE_BRANCHES_NAMED, junction);
    depth = static_cast<float>(Value(junction, "depth"));
    std::vector<int> upstream;
    ++m_traceLevel;
    for (diagram_object* pipe : neighbours)
        if (IsType(pipe, network::PIPELINE))
            upstream.push_back(ParseBranch(junction, pipe, x, depth));
    --m_traceLevel;
    if (upstream.size() < 2)
        failNamed(IDS_JUNCTION_THREE_BRANCHES, IDS_JUNCTION_THREE_BRANCHES_NAMED, junction);
    if (in.net.NJUN == orvane::MAX_JUNCTIONS)
        failNamed(IDS_MAX_JUNCTIONS, IDS_MAX_JUNCTIONS_NAMED, junction);
    const int j = in.net.NJUN++;
    in.junction_obj[j] = junction->xref;
    for (int b : upstream) {
        if (in.net.NBJ[j] == orvane::MAX_BRANCHES_PER_JUNCTION)
            failNamed(IDS_MAX_PIPES_AT_JUNCTION, IDS_MAX_PIPES_AT_JUNCTION_NAMED, junction);
        in.IBJ(j, in.net.NBJ[j]++) = b + 1;
    }
    return j;
}

// An inlet ends the walk. It has to be a flow inlet with nothing attached but the pipeline, and it
// starts a new branch whose index holds its rate, temperature and closing time.
int CReleaseModel::ParseInlet(diagram_object* from, diagram_object* node, float& depth) {
    Record& in = *m_input;
    TraceParse(node);
    TakeObject(node);
    ObjectSet neighbours;
    CollectNeighbours(from, node, neighbours);
    if (!IsType(node, network::FLOW_INLET) || !neighbours.empty()) fail(IDS_INLET_AT_START, node);
    depth = static_cast<float>(Value(node, "depth"));
    const int k = AddBranch(node->xref, node->xref);
    in.bnd.QIN[k] = static_cast<float>(Value(node, "flowrate"));
    in.bnd.TIN[k] = static_cast<float>(Value(node, "temp"));
    in.bnd.TCLIN[k] = static_cast<float>(Value(node, "closingtime"));
    in.inlet_obj[k] = node->xref;
    return k;
}

// Replaces each segment's along-pipe x with its horizontal x, working from the downstream end of
// the branch upstream, then moves on to the branches that feed the junction this branch leaves.
// The argument x is the shift built up so far: a segment's horizontal run, h = sqrt(L² - dz²), is
// shorter than its length L, and the difference moves everything upstream of it toward the outlet.
void CReleaseModel::ComputeBranchCoordinates(int branch, float x) {
    Record& in = *m_input;
    BRREC& br = in.br[branch];
    for (int s = br.NPIPE - 1; s >= 0; --s) {
        PIPSEG& seg = br.PIPE[s];
        const float L = seg.XEND - seg.XSTA;
        const float dz = seg.ZEND - seg.ZSTA;
        // Example: L = 100, ZSTA = -80 and ZEND = -20 give h = 80; with x = 0, XEND stays 0, x
        // becomes 20 and XSTA goes from -100 to -80. A pipeline shorter than its change in depth
        // is refused.
        const float h2 = L * L - dz * dz;
        if (h2 < 0.0f)
            throw ValidationError{IDS_PIPELINE_SHORTER_THAN_DEPTH, in.segment_obj[branch][s]};
        const float h = std::sqrt(h2);
        seg.XEND += x;
        x += L - h;
        seg.XSTA += x;
    }
    br.XBR0 = br.PIPE[0].XSTA;

    // The branches that flow into the junction this branch leaves.
    int ending = -1;
    // Each junction lists the branch leaving it last, so the junction whose last entry is this
    // branch is the one it starts from; finding more than one such junction is an internal fault.
    for (int j = in.net.NJUN - 1; j >= 0; --j) {
        if (in.net.NBJ[j] == 0 || in.IBJ(j, in.net.NBJ[j] - 1) != branch + 1) continue;
        if (ending >= 0) throw ValidationError{IDS_INTERNAL_CHECK, in.junction_obj[j]};
        ending = j;
    }
    if (ending < 0) return;
    // All entries but the last are the branches flowing in; they end where this branch starts, so
    // they take the same shift.
    for (int k = in.net.NBJ[ending] - 2; k >= 0; --k)
        ComputeBranchCoordinates(in.IBJ(ending, k) - 1, x);
}

void CReleaseModel::TraceParse(const diagram_object* obj) {
    if (!m_trace) return;
    std::ostream& trace = *m_trace;
    trace << std::string(2 * static_cast<size_t>(m_traceLevel), ' ') << "- ";
    if (!obj) {
        trace << "<void>\n";
        return;
    }
    trace << std::hex << reinterpret_cast<uintptr_t>(obj) << std::dec << ": "
          << network::TypeName(obj) << "\n";
}

// Called only while the trace file is open; branches and junctions are numbered from 1, as the
// library counts them.
void CReleaseModel::DumpNetwork() const {
    const Record& in = *m_input;
    std::ostream& out = *m_trace;
    out << "\n--- Network: ---\n";
    out << in.net.NBR << " branches, " << in.net.NJUN << " junctions\n";
    out << "- branches per junction =\n";
    for (int j = 0; j < in.net.NJUN; ++j) {
        out << "  J" << j + 1 << "(" << in.net.NBJ[j] << "):";
        for (int k = 0; k < in.net.NBJ[j]; ++k) out << " " << in.IBJ(j, k);
        out << "\n";
    }
    out << "Pipes of branches:\n";
    for (int i = 0; i < in.net.NBR; ++i) {
        const BRREC& br = in.br[i];
        out << "  B" << i + 1 << "(" << br.NPIPE << "), x0=" << br.XBR0 << ", y0=" << br.ZBR0
            << ":\n";
        for (int s = 0; s < br.NPIPE; ++s) {
            const PIPSEG& p = br.PIPE[s];
            out << "  [" << s + 1 << "] "
                << "  x1=" << p.XSTA << ", y1=" << p.ZSTA << "  x2=" << p.XEND << ", y2=" << p.ZEND
                << "  sections=" << p.NSECT << "\n";
        }
        out << "  - boundary: flowrate=" << in.bnd.QIN[i] << " closetime=" << in.bnd.TCLIN[i]
            << " temp=" << in.bnd.TIN[i] << "\n\n";
    }
    out << "    outlet pressure: " << in.bnd.POUT << "    outlet closetime: " << in.bnd.TCLOUT
        << "\n";
    out << "Simulation stop time = " << m_control.TUSER << " seconds\n";
    out << "  Disable Temp. Calc = " << m_control.NOTEMP << "\n";
}
