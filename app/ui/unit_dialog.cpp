/*
 * Builds the caption, edit and unit rows of dialogs and runs their data exchange around a
 * UnitField table, whose loops stop at the first entry with a null key. On filling, members go to
 * display units and the unit labels are set before the text exchange. On saving, changed fields
 * are checked against their quantity's bounds and converted back. Unchanged fields get back the
 * internal values held at filling. HoldValues must therefore run while the members are still
 * internal.
 */
#include "unit_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <cfloat>

#include "command_ids.h"
#include "dialog.h"
#include "field_bounds.h"
#include "message_box.h"
#include "message_ids.h"
#include "network_check.h"
#include "string_table.h"
#include "units.h"

QLineEdit* AddUnitRow(CDialog* dlg, QGridLayout* grid, int row, const QString& caption, int editId,
                      int labelId, const QString& placeholderUnit) {
    auto* edit = new QLineEdit(dlg);
    edit->setObjectName(QString::number(editId));
    edit->setAlignment(Qt::AlignRight);
    auto* label = new QLabel(caption, dlg);
    // The buddy link is what FieldCaption follows to name this edit in range messages.
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    auto* unit = new QLabel(placeholderUnit, dlg);
    unit->setMinimumWidth(60);
    // With a labelId of 0 the unit label gets no id and keeps placeholderUnit.
    if (labelId) unit->setObjectName(QString::number(labelId));
    grid->addWidget(unit, row, 2);
    return edit;
}

void SetUnitLabels(CDialog* dlg, const UnitField* table) {
    DDX_UnitLabels(table, [dlg](int id, const QString& text) {
        // Ids without a control on this dialog are skipped, not treated as errors.
        if (QWidget* label = dlg->GetDlgItem(id)) AfxSetControlText(label, text);
    });
}

void ConvertFromDisplay(CDialog* dlg, const UnitField* table) {
    // Converting back passes label texts through the same callback, skipping ids that have no
    // control.
    DDX_FromDisplayUnits(table, [dlg](int id, const QString& text) {
        if (QWidget* label = dlg->GetDlgItem(id)) AfxSetControlText(label, text);
    });
}

void UnitExchangeBegin(CDataExchange* pDX, const UnitField* table) {
    // On saving nothing happens here; conversion back waits for UnitExchangeEnd, after the text
    // exchange has written every member.
    if (pDX->m_bSaveAndValidate) return;
    DDX_ToDisplayUnits(table);
    SetUnitLabels(pDX->m_pDlgWnd, table);
}

void UnitExchangeEnd(CDataExchange* pDX, const UnitField* table) {
    if (pDX->m_bSaveAndValidate) ConvertFromDisplay(pDX->m_pDlgWnd, table);
}

// Uses the first buddy label that leaves a non-empty caption. For example, "&Diameter:" loses its
// mnemonic, is trimmed and loses the colon, giving "Diameter". Of a doubled "&&", only the second
// "&" is removed. A null edit or no matching label gives "This field".
QString FieldCaption(QWidget* dialog, const QWidget* edit) {
    if (edit)
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->buddy() == edit) {
                QString caption = label->text();
                caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                caption = caption.trimmed();
                if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
                if (!caption.isEmpty()) return caption;
            }
    return QStringLiteral("This field");
}

void HoldValues(CDialog* dlg, const UnitField* table) {
    // A null table holds nothing, and the loop ends at the first null key.
    for (const UnitField* f = table; f && f->key; ++f) dlg->HoldValue(f->edit_id, *f->member);
}

void BoundedExchangeBegin(CDataExchange* pDX, const UnitField* table) {
    // Holding must come before UnitExchangeBegin, because that call turns the members into display
    // units. The held copies must be the internal values that saving restores.
    if (!pDX->m_bSaveAndValidate) HoldValues(pDX->m_pDlgWnd, table);
    UnitExchangeBegin(pDX, table);
}

void BoundedExchangeEnd(CDataExchange* pDX, const UnitField* table) {
    if (!pDX->m_bSaveAndValidate) return;
    CDialog* dlg = pDX->m_pDlgWnd;
    for (const UnitField* f = table; f && f->key; ++f) {
        // Untouched fields are neither checked nor converted here. They are restored from their
        // held value after the loop, so their value does not go through the display units.
        if (!dlg->IsTextChanged(f->edit_id)) continue;
        // At this point the member holds the display value written by the text exchange, so it is
        // converted to internal units for the check.
        const double value = FromDisplayUnits(f->key, *f->member);
        // A value shown, not entered (the leak's back pressure follows its
        // depth), keeps only the bounds of its quantity.
        const auto* edit = qobject_cast<const QLineEdit*>(dlg->GetDlgItem(f->edit_id));
        // A control that is missing or not a QLineEdit counts as entered and gets the strict range
        // check.
        const bool entered = !edit || !edit->isReadOnly();
        if (entered ? !IsWithinRange(f->key, value) : !IsAcceptableValue(f->key, value)) {
            pDX->PrepareCtrl(f->edit_id);
            // Outside its range the field names itself and the range, as the
            // user reads them, with limits that are taken when typed.
            const ValueRange range = RangeOfQuantity(f->key);
            // The range message appears only when the value lies outside the range; NaN fails both
            // comparisons and lands here too. A value inside the range that still failed the check
            // gets the generic parse message. For example, a low of FLT_MIN gives the above-zero
            // text with only the high limit, while a low of 1 gives the two-limit text.
            if (!(value >= range.low && value <= range.high)) {
                // A bound of 0 excluded reads as such, not as the smallest float.
                const bool aboveZero = range.low > 0.0 && range.low <= FLT_MIN;
                const QString high = network::OfferedLimit(f->key, range.high, true);
                const QString field = FieldCaption(dlg, dlg->GetDlgItem(f->edit_id));
                AfxMessageBox(aboveZero
                                  ? AfxLoadString(IDS_FIELD_ABOVE_ZERO)
                                        .replace(QStringLiteral("%1"), field)
                                        .replace(QStringLiteral("%2"), high)
                                  : AfxLoadString(IDS_FIELD_RANGE)
                                        .replace(QStringLiteral("%1"), field)
                                        .replace(QStringLiteral("%2"),
                                                 network::OfferedLimit(f->key, range.low, false))
                                        .replace(QStringLiteral("%3"), high),
                              MB_ICONEXCLAMATION);
            } else
                AfxMessageBox(AFX_IDP_PARSE_REAL, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    }
    // Conversion runs only after every changed field has passed.
    ConvertFromDisplay(dlg, table);
    // Unchanged fields then overwrite what conversion made of them with their held internal
    // values.
    for (const UnitField* f = table; f && f->key; ++f)
        if (!dlg->IsTextChanged(f->edit_id)) *f->member = dlg->HeldValue(f->edit_id);
}
