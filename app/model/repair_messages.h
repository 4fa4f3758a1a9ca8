// How a value the user never entered is named to the user: a value that a
// scenario file held empty or unreadable and that was replaced as it opened,
// or one kept from an earlier open and not yet confirmed. Every such message
// has one form, in the user's words: the object or dialog as the program
// shows it, the field's label as its dialog shows it, what was found, the
// value used in display units with its unit, and where to confirm it:
//
//   Nearfield Setup, Water temperature: found empty; 59 °F was put in its
//   place. Confirm it with OK in Nearfield Setup, or enter another there.
#pragma once

#include "model_errors.h"

#include <QString>

class CBlackOilModel;
struct FluidComponentList;
namespace orvane {
class ReleaseControl;
}

// The dialogs of the Scenario menu, as it names them.
extern const char* const FLUID_PROPERTIES;
extern const char* const GAS_COMPOSITION;
extern const char* const DISCHARGE_SETUP;
extern const char* const NEARFIELD_SETUP;

// Where an object's values are confirmed: "its Pipeline Properties".
QString ObjectDialogPhrase(const char* typeName);

// The refusal of a repaired value not yet confirmed (IDS_VALUE_REPAIRED),
// naming the object (xref) when it is one's.
ValidationError RepairRefusal(const QString& place, const QString& label, const QString& value,
                              const QString& dialog, int xref = 0);

// A repaired value as its dialog shows it: where, its label and its value in
// display units.
struct RepairedValueShown {
    QString place, label, value;
};
// A value of the black oil ("gas_density"), of the gas composition
// ("N2 mole_weight", as the fluid section lists it) or a run setting
// ("sim_stop_time", "disable_temp_calc").
RepairedValueShown ShownBlackOilValue(const CBlackOilModel& oil, const QString& name);
RepairedValueShown ShownComponentValue(const FluidComponentList& comps, const QString& name);
RepairedValueShown ShownSetupValue(const orvane::ReleaseControl& control, const QString& name);

// Makes every scenario load of this process name each damaged value in the
// form above (display units as the settings hold them when the file opens).
void InstallRepairMessages();
