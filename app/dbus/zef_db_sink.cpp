/*
 * Receives pipeline segments from a database server over D-Bus, checks each against the limits the
 * pipeline dialogs enforce and against the room left for segments not yet drawn, and stores
 * accepted ones in the manager. The four Add slots all funnel into Record, which checks the name,
 * the five reals and the optional depths through Refusal, then capacity through RoomRefusal. On
 * refusal it sends a D-Bus error and returns 0; otherwise it narrows the values to floats and
 * returns the manager's id. Every slot first runs NoteCaller so the manager learns which bus
 * service called, and the two getters report the program path and the dialog defaults.
 */
#include "zef_db_sink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include "field_bounds.h"
#include "message_ids.h"
#include "string_table.h"
#include "vexil/network_objects.h"
#include "zef_db_mgr.h"

namespace {

// What the Pipeline and PipeJoin dialogs accept (field_bounds.h), in the
// internal units the database delivers.
struct SinkField {
    // Human-readable quantity name, substituted into the refusal messages.
    const char* name;
    const char* key;  // quantity key of the unit tables
};

// The first five are in the order Record's values arrive; both depths share one unit key but keep
// separate names so a refusal says which depth failed.
constexpr SinkField kLength{"length", "LENGTH"};
constexpr SinkField kDiameter{"diameter", "DIAMETER"};
constexpr SinkField kRoughness{"roughness", "ROUGHNESS"};
constexpr SinkField kHeatTrans{"heat transfer coefficient", "HEATTRANS"};
constexpr SinkField kTemp{"temperature", "TEMP"};
constexpr SinkField kStartDepth{"start depth", "DEPTH"};
constexpr SinkField kEndDepth{"end depth", "DEPTH"};

// The longest label the label field takes (its edit's limit).
constexpr qsizetype kMaxLabelLength = 32767;
// The pipelines kept until they are drawn: the largest network the program
// takes holds 1,500 (15 branches of 100), with names of a few dozen
// characters. A database that sends far more, or names that would fill the
// memory, is refused before it does.
constexpr size_t kMaxWaitingSegments = 10000;
// Compared in bytes in RoomRefusal: 64 << 20 is 67,108,864 bytes of UTF-8 names.
constexpr size_t kMaxWaitingNameMegabytes = 64;

// Why the value is refused, or an empty text.
QString Refusal(const SinkField& field, double v) {
    // An acceptable value yields the empty text that Record reads as "no refusal".
    if (IsAcceptableValue(field.key, v)) return QString();
    const QString name = QLatin1String(field.name);
    const QString value = QString::number(v, 'g', 9);
    // Non-representable is checked before the bound so a NaN or out-of-range value gets its own
    // message rather than a bound message.
    if (!IsRepresentableValue(field.key, v))
        return AfxFormatString2(IDS_SINK_NOT_A_NUMBER, name, value);
    // The bound decides the message: Positive reports "not above zero", the absolute-zero bound
    // fills the limit with that constant, and every other bound is treated as non-negative with 0
    // as the limit.
    switch (BoundOfQuantity(field.key)) {
        case FieldBound::Positive:
            return AfxFormatString2(IDS_SINK_NOT_ABOVE_ZERO, name, value);
        case FieldBound::AboveAbsoluteZero:
            // AfxFormatString2 fills only %1 and %2, so the limit's %3 is replaced afterwards.
            return AfxFormatString2(IDS_SINK_BELOW_LIMIT, name, value)
                .replace(QStringLiteral("%3"), QString::number(ABSOLUTE_ZERO_CELSIUS));
        default:
            return AfxFormatString2(IDS_SINK_BELOW_LIMIT, name, value)
                .replace(QStringLiteral("%3"), QStringLiteral("0"));
    }
}

}  // namespace

// Passing host as parent attaches the adaptor to the exported object; the host is also kept to
// read the calling message's context.
CZefDBSink::CZefDBSink(CZefDBSinkHost* host, CZefDBMgr* mgr)
    : QDBusAbstractAdaptor(host), m_host(host), m_mgr(mgr) {}

// Only a bus-delivered call has a message, so a direct call from inside the program records no
// client.
void CZefDBSink::NoteCaller() {
    if (m_host->calledFromDBus()) m_mgr->NoteClient(m_host->message().service());
}

// Count is checked before size. The size adds the new name's UTF-8 bytes to the stored names'
// std::string sizes, so the check covers the total after this segment would be added.
QString CZefDBSink::RoomRefusal(const QString& name) const {
    const std::vector<PipelineSegment>& waiting = m_mgr->Segments();
    if (waiting.size() >= kMaxWaitingSegments)
        return AfxFormatString1(IDS_SINK_TOO_MANY, QString::number(kMaxWaitingSegments));
    size_t bytes = static_cast<size_t>(name.toUtf8().size());
    for (const PipelineSegment& seg : waiting) bytes += seg.name.size();
    if (bytes > kMaxWaitingNameMegabytes << 20)
        return AfxFormatString1(IDS_SINK_NAMES_TOO_LARGE,
                                QString::number(kMaxWaitingNameMegabytes));
    return QString();
}

// Checks stop at the first refusal: name length (in UTF-16 units), then each value, start depth,
// end depth, and capacity last. The field table has five entries, and every caller passes five
// values.
int CZefDBSink::Record(const QString& name, std::initializer_list<double> values, bool hasDepths,
                       double startDepth, double endDepth, bool connected, int connectTo) {
    NoteCaller();
    const SinkField* fields[] = {&kLength, &kDiameter, &kRoughness, &kHeatTrans, &kTemp};
    QString refusal;
    if (name.size() > kMaxLabelLength)
        refusal = AfxFormatString1(IDS_SINK_NAME_TOO_LONG, QString::number(kMaxLabelLength));
    const double* v = values.begin();
    for (size_t i = 0; i < values.size() && refusal.isEmpty(); i++)
        refusal = Refusal(*fields[i], v[i]);
    if (hasDepths && refusal.isEmpty()) refusal = Refusal(kStartDepth, startDepth);
    if (hasDepths && refusal.isEmpty()) refusal = Refusal(kEndDepth, endDepth);
    // Stays InvalidArgs for any validation refusal; switched to LimitsExceeded only when
    // validation passed, so only a room refusal carries that kind.
    QDBusError::ErrorType kind = QDBusError::InvalidArgs;
    if (refusal.isEmpty()) {
        refusal = RoomRefusal(name);
        kind = QDBusError::LimitsExceeded;
    }
    if (!refusal.isEmpty()) {
        // The error reply goes out only for bus calls; the return value 0 signals refusal either
        // way.
        if (m_host->calledFromDBus()) m_host->sendErrorReply(kind, refusal);
        return 0;
    }
    PipelineSegment seg;
    seg.name = name.toStdString();
    // The narrowing comes after Refusal accepted each value, so the float casts act only on values
    // that passed the checks.
    seg.length = static_cast<float>(v[0]);
    seg.diameter = static_cast<float>(v[1]);
    seg.roughness = static_cast<float>(v[2]);
    seg.heatTransCoeff = static_cast<float>(v[3]);
    seg.temp = static_cast<float>(v[4]);
    seg.hasDepths = hasDepths;
    // Depths and the connection id are zeroed when absent so a stored segment never carries stray
    // values in unused fields.
    seg.startDepth = hasDepths ? static_cast<float>(startDepth) : 0.0f;
    seg.endDepth = hasDepths ? static_cast<float>(endDepth) : 0.0f;
    seg.connected = connected;
    seg.connectToId = connected ? connectTo : 0;
    return m_mgr->RecordSegment(std::move(seg));
}

int CZefDBSink::AddPipeline(const QString& sName, double fLength, double fDiameter,
                            double fRoughness, double fHeatTransCoeff, double fTemp) {
    return Record(sName, {fLength, fDiameter, fRoughness, fHeatTransCoeff, fTemp}, false, 0, 0,
                  false, 0);
}

int CZefDBSink::AddPipelineSE(const QString& sName, double fLength, double fDiameter,
                              double fRoughness, double fHeatTransCoeff, double fTemp,
                              double fStartDepth, double fEndDepth) {
    return Record(sName, {fLength, fDiameter, fRoughness, fHeatTransCoeff, fTemp}, true,
                  fStartDepth, fEndDepth, false, 0);
}

int CZefDBSink::AddConnectedPipeline(const QString& sName, double fLength, double fDiameter,
                                     double fRoughness, double fHeatTransCoeff, double fTemp,
                                     int lConnectToID) {
    return Record(sName, {fLength, fDiameter, fRoughness, fHeatTransCoeff, fTemp}, false, 0, 0,
                  true, lConnectToID);
}

int CZefDBSink::AddConnectedPipelineSE(const QString& sName, double fLength, double fDiameter,
                                       double fRoughness, double fHeatTransCoeff, double fTemp,
                                       double fStartDepth, double fEndDepth, int lConnectToID) {
    return Record(sName, {fLength, fDiameter, fRoughness, fHeatTransCoeff, fTemp}, true,
                  fStartDepth, fEndDepth, true, lConnectToID);
}

QString CZefDBSink::GetAppPath() {
    NoteCaller();
    return AppPathFromModulePath(QCoreApplication::applicationFilePath());
}

// QtDBus exposes the non-const reference parameters as extra output arguments; the return value
// carries the default diameter.
double CZefDBSink::GetDefaultValues(double& pfRoughness, double& pfHeatTransCoeff, double& pfTemp) {
    NoteCaller();
    pfRoughness = PIPELINE_DEFAULT_ROUGHNESS;
    pfHeatTransCoeff = PIPELINE_DEFAULT_HEAT_TRANS;
    pfTemp = PIPELINE_DEFAULT_AMB_TEMP;
    return PIPELINE_DEFAULT_DIAMETER;
}
