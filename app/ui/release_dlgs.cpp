/*
 * Holds the discharge-model dialogs. CReleaseModelDlg edits a CReleaseModel's run control: the
 * stop time TUSER in seconds (0 for none) and the NOTEMP flag. It writes them only when OK passes
 * the end-time check, and records in m_changed whether either value changed. CReleaseResultDlg
 * shows a DischargeSummary read-only, one row per entry of kSummaryFields, each value in display
 * units with its unit label. The time is also shown in hours and days, followed by the run's
 * warnings and an optional "outdated" note. The summary is fixed at construction and written to
 * the controls in OnInitDialog.
 */
#include "release_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "command_ids.h"
#include "message_box.h"
#include "message_ids.h"
#include "network_check.h"
#include "release_model.h"
#include "string_table.h"
#include "unit_dialog.h"
#include "units.h"

namespace {

// Seconds per unit of the end-time list, in list order.
const struct {
    // Index order must match the combo box entries added in the constructor, since OnOK indexes
    // this table by the current combo index; 2 in "hours" becomes 7200 s.
    const char* name;
    float seconds;
} kTimeUnits[] = {{"seconds", 1.0f}, {"minutes", 60.0f}, {"hours", 3600.0f}, {"days", 86400.0f}};

}  // namespace

CReleaseModelDlg::CReleaseModelDlg(CReleaseModel* model, QWidget* parent)
    : CDialog(IDD, parent), m_model(model) {
    setWindowTitle(QStringLiteral("Discharge Model Parameters"));
    auto* layout = new QVBoxLayout(this);
    auto* setEnd =
        Tag(new QCheckBox(QStringLiteral("Set specific &end time for calculation"), this),
            IDC_SET_END_TIME);
    layout->addWidget(setEnd);
    auto* row = new QHBoxLayout;
    auto* stop = new QLabel(QStringLiteral("&Stop after:"), this);
    auto* edit = Tag(new QLineEdit(this), IDC_END_TIME);
    stop->setBuddy(edit);
    m_unit = Tag(new QComboBox(this), IDC_END_TIME_UNIT);
    for (const auto& u : kTimeUnits) m_unit->addItem(QString::fromLatin1(u.name));
    row->addWidget(stop);
    row->addWidget(edit);
    row->addWidget(m_unit);
    layout->addLayout(row);
    layout->addWidget(Tag(new QCheckBox(QStringLiteral("Disable &temperature calculations"), this),
                          IDC_DISABLE_TEMP));
    layout->addWidget(MakeOkCancelRow());
    // Toggling the box enables or disables the end-time edit and its unit list together.
    connect(setEnd, &QCheckBox::toggled, this, [this] { EnableEndTime(); });
}

void CReleaseModelDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_SET_END_TIME, m_setEndTime);
    DDX_Text(pDX, IDC_END_TIME, m_endTime);
    DDX_Check(pDX, IDC_DISABLE_TEMP, m_disableTemp);
}

bool CReleaseModelDlg::OnInitDialog() {
    const ReleaseControl& control = m_model->Control();
    m_endTime = control.TUSER;
    // TUSER is in seconds and the unit list is reset to seconds to match. A TUSER at or below 1e-6
    // counts as no end time, so the box starts unchecked.
    m_setEndTime = control.TUSER > 1e-6f ? 1 : 0;
    m_disableTemp = control.NOTEMP != 0 ? 1 : 0;
    m_unit->setCurrentIndex(0);
    CDialog::OnInitDialog();
    // This runs after the base initialisation so the enable state follows the box as loaded.
    EnableEndTime();
    return true;
}

void CReleaseModelDlg::EnableEndTime() {
    const bool on = Item<QCheckBox>(IDC_SET_END_TIME)->isChecked();
    GetDlgItem(IDC_END_TIME)->setEnabled(on);
    m_unit->setEnabled(on);
}

void CReleaseModelDlg::OnOK() {
    // The unit index is read before UpdateData. An index outside 0–3, such as -1 for an empty
    // list, falls back to seconds.
    const int unit = m_unit->currentIndex();
    if (!UpdateData(true)) return;
    const float perUnit = unit >= 0 && unit < 4 ? kTimeUnits[unit].seconds : 1.0f;
    ReleaseControl& control = m_model->Control();
    // A stop time left as shown keeps its bits (the field shows 6 digits).
    const bool endAsShown = m_setEndTime && unit == 0 && !IsTextChanged(IDC_END_TIME);
    // An unchecked box stores 0. Otherwise, for example, 3 typed in hours stores 10800.
    const float stop = !m_setEndTime ? 0.0f : endAsShown ? control.TUSER : m_endTime * perUnit;
    if (network::CheckEndTime(stop).id != 0) {
        // The range in the unit chosen, with limits that are taken when typed.
        const auto taken = [perUnit](const QString& number) {
            const float typed = number.toFloat() * perUnit;
            return typed != 0.0f && network::CheckEndTime(typed).id == 0;
        };
        const QString unitName = m_unit->currentText();
        const auto limit = [&](double seconds, bool upper) {
            // If OfferedNumber returns empty text, the raw limit divided by the unit's seconds is
            // shown instead.
            const QString number = network::OfferedNumber(seconds / perUnit, upper, taken);
            return (number.isEmpty() ? QString::number(seconds / perUnit) : number) +
                   QLatin1Char(' ') + unitName;
        };
        AfxMessageBox(
            AfxLoadString(IDS_FIELD_RANGE)
                .replace(QStringLiteral("%1"), FieldCaption(this, GetDlgItem(IDC_END_TIME)))
                .replace(QStringLiteral("%2"), limit(RELEASE_MIN_END_TIME, false))
                .replace(QStringLiteral("%3"), limit(RELEASE_TABLE_END - RELEASE_LEAK_OPENS, true)),
            MB_ICONEXCLAMATION);
        if (QWidget* edit = GetDlgItem(IDC_END_TIME)) edit->setFocus();
        return;
    }
    const int32_t noTemp = m_disableTemp ? 1 : 0;
    // The change is computed against the old values, so it must come before they are overwritten.
    m_changed = stop != control.TUSER || noTemp != control.NOTEMP;
    control.TUSER = stop;
    control.NOTEMP = noTemp;
    EndDialog(IDOK);
}

namespace {

// Edit field, unit label, quantity key and summary word of each value.
const struct {
    int edit;
    int label;
    const char* key;
    int word;
    // The word member indexes the summary's floats starting at time, so the summary's layout from
    // time onward must follow these indices. Word 0 (time) gets extra hours and days rows below
    // it.
    const char* caption;
} kSummaryFields[] = {
    {45539, 45541, "TIME", 0, "Time to get total mass:"},
    {45540, 45542, "MASSRATE", 1, "Peak mass rate:"},
    {45543, 45547, "OILRATE", 2, "Peak oil rate:"},
    {45544, 45548, "GASRATE", 3, "Peak gas rate:"},
    {45545, 45549, "OILRATESTD", 4, "Peak oil rate (std.cond):"},
    {45546, 45550, "GASRATESTD", 5, "Peak gas rate (std.cond):"},
    {45551, 45552, "MASSTOT", 6, "Total mass:"},
    {45553, 45554, "OILTOT", 7, "Total oil:"},
    {45555, 45556, "GASTOT", 8, "Total gas:"},
    {45557, 45558, "OILTOTSTD", 9, "Total oil (std.cond):"},
    {45559, 45560, "GASTOTSTD", 10, "Total gas (std.cond):"},
};

QLineEdit* readOnlyField(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

}  // namespace

CReleaseResultDlg::CReleaseResultDlg(const DischargeSummary& summary, bool outdated,
                                     const QString& warning, QWidget* parent)
    : CDialog(IDD, parent), m_summary(summary), m_outdated(outdated), m_warning(warning) {
    setWindowTitle(QStringLiteral("Discharge Summary"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // The time row is followed by two unlabelled rows, hours and days, found later by object name
    // because they have no control ids.
    for (const auto& f : kSummaryFields) {
        grid->addWidget(new QLabel(QString::fromLatin1(f.caption), this), row, 0);
        grid->addWidget(Tag(readOnlyField(this), f.edit), row, 1);
        grid->addWidget(Tag(new QLabel(this), f.label), row, 2);
        if (f.word == 0) {
            ++row;
            auto* hours = readOnlyField(this);
            hours->setObjectName(QLatin1String(HOURS_FIELD));
            auto* days = readOnlyField(this);
            days->setObjectName(QLatin1String(DAYS_FIELD));
            grid->addWidget(hours, row, 1);
            grid->addWidget(new QLabel(QStringLiteral("h"), this), row, 2);
            ++row;
            grid->addWidget(days, row, 1);
            grid->addWidget(new QLabel(QStringLiteral("d"), this), row, 2);
        }
        ++row;
    }
    layout->addLayout(grid);
    auto* warningsLabel = new QLabel(QStringLiteral("&Warnings"), this);
    layout->addWidget(warningsLabel);
    auto* warnings = Tag(new QPlainTextEdit(this), IDC_WARNINGS);
    warningsLabel->setBuddy(warnings);  // Alt+W, and no "&" on the screen
    warnings->setReadOnly(true);
    // Room for the first warning whole (the run's own sentence of about 200
    // characters) without scrolling: six lines of some 50 characters.
    const QFontMetrics metrics = warnings->fontMetrics();
    // The frame and document margins are counted on both sides, so the text area itself keeps the
    // 50 × 6 character room.
    const int margins = 2 * (warnings->frameWidth() + int(warnings->document()->documentMargin()));
    warnings->setMinimumWidth(metrics.averageCharWidth() * 50 + margins);
    warnings->setFixedHeight(metrics.lineSpacing() * 6 + margins);
    layout->addWidget(warnings);
    auto* outdatedLabel =
        Tag(new QLabel(QStringLiteral("NB: This result is outdated!"), this), IDC_OUTDATED);
    outdatedLabel->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(outdatedLabel);
    auto* ok = MakeOkCancelRow();
    // The Cancel button is hidden, leaving only OK on this read-only summary.
    if (auto* cancel = ok->findChild<QWidget*>(QString::number(IDCANCEL))) cancel->hide();
    layout->addWidget(ok);
}

// Converts seconds to hours rounded to 2 decimals: 5400 s gives 150 and then 1.5; 5000 s gives
// 138.89, rounded to 139, then 1.39.
double CReleaseResultDlg::Hours(float seconds) {
    return std::floor(double(seconds) / 36.0 + 0.5) / 100.0;
}

// Converts seconds to days rounded to 3 decimals: 43200 s gives 500 and then 0.5.
double CReleaseResultDlg::Days(float seconds) {
    return std::floor(double(seconds) / 86.4 + 0.5) / 1000.0;
}

bool CReleaseResultDlg::OnInitDialog() {
    const float* v = &m_summary.time;
    for (const auto& f : kSummaryFields) {
        // Converts each summary value to display units using the row's quantity key.
        const float shown = ToDisplayUnits(f.key, v[f.word]);
        // The time is shown as a whole number; other values use 3 significant digits, so 12345.6
        // shows as "1.23e+04".
        const QString text = f.word == 0
                                 ? QString::number(std::llround(std::floor(double(shown) + 0.5)))
                                 : QString::asprintf("%.3g", double(shown));
        AfxSetControlText(GetDlgItem(f.edit), text);
        const QString unit = GetUnitLabel(f.key, false);
        AfxSetControlText(GetDlgItem(f.label),
                          unit.isEmpty() && f.word == 0 ? QStringLiteral("s") : unit);
    }
    // Hours and days come from the raw seconds, not from the display-unit value shown above them.
    AfxSetControlText(findChild<QWidget*>(QLatin1String(HOURS_FIELD)),
                      QString::number(Hours(m_summary.time)));
    AfxSetControlText(findChild<QWidget*>(QLatin1String(DAYS_FIELD)),
                      QString::number(Days(m_summary.time)));
    // For a stopped run, the time text and its unit label are each wrapped in a string-table
    // format marking the time as a lower bound.
    if (CReleaseModel::IsRunStoppedWarning(m_warning)) {
        // The time field and its unit say that the time is a lower bound.
        const auto& f = kSummaryFields[0];
        AfxSetControlText(
            GetDlgItem(f.edit),
            AfxFormatString1(IDS_TIME_AT_LEAST, AfxGetControlText(GetDlgItem(f.edit))));
        AfxSetControlText(
            GetDlgItem(f.label),
            AfxFormatString1(IDS_TIME_RUN_STOPPED, AfxGetControlText(GetDlgItem(f.label))));
    }
    AfxSetControlText(GetDlgItem(IDC_WARNINGS), m_warning);
    GetDlgItem(IDC_OUTDATED)->setVisible(m_outdated);
    return true;
}
