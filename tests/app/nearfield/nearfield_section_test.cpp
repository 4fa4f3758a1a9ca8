// The "nearfield" section of the scenario file: which keys are written, the
// round trip, and the rules applied when loading.
#include "nearfield_fixture.h"
#include "string_table.h"

#include <vexil/dia_xml.h>

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Owns a libxml document whose root element is a bare "nearfield" section, where SaveTaskSection
// writes and from which the tests read. Copying is deleted because the destructor frees the whole
// document, root included, so a copy would free it twice. The members are initialised in
// declaration order, so doc exists before section is attached to it in the constructor.
struct XmlDoc {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr section = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("nearfield"));
    XmlDoc() { xmlDocSetRootElement(doc, section); }
    ~XmlDoc() { xmlFreeDoc(doc); }
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;
    // Returns null when the section has no "setup" child; the tests assert it is present before
    // relying on Has.
    xmlNodePtr Setup() const { return xml_find_child(section, "setup"); }
    bool Has(const char* key) const { return xml_find_attribute(Setup(), key) != nullptr; }
};

// Prepare can succeed here without reading any release, because LoadRelease does nothing.
// SetRadius writes avg_boilzone_radius directly, so a save can be checked with a radius and no
// computation run.
class PreparedPlume : public CBubblePlume {
public:
    void LoadRelease(float) override {}
    void SetRadius(double r) { avg_boilzone_radius = r; }
};

TEST(NearFieldSection, keys_are_written_only_when_they_carry_a_value) {
    {
        CBubblePlume plume;  // defaults
        XmlDoc xml;
        SaveTaskSection(&plume, xml.section);
        ASSERT_NE(xml.Setup(), nullptr);
        for (const char* key :
             {"plume_output", "option_hydrate", "option_oceandif", "plume_step", "gas_confirmed",
              "water_temperature", "smooth_massrate", "option_Ulv5", "snapshot_count"})
            EXPECT_TRUE(xml.Has(key)) << key;
        for (const char* key :
             {"ambient", "ambient_start_time", "plume_tracking", "snapshot_interval", "start_year",
              "start_minute", "avg_boilzone_radius"})
            EXPECT_FALSE(xml.Has(key)) << key;
        // The default time step is held as -0.5 in memory (see the reset test below), but only its
        // magnitude is written.
        EXPECT_EQ(xml_attr_real(xml.Setup(), "plume_step", 0), 0.5);  // its magnitude
        // The confirmation is an attribute of the section itself, not of its "setup" child.
        char* confirmed = reinterpret_cast<char*>(
            xmlGetProp(xml.section, reinterpret_cast<const xmlChar*>("confirmed")));
        EXPECT_STREQ(confirmed, "false");
        xmlFree(confirmed);
    }
    {
        PreparedPlume plume;
        // Each of these values is set so that its key is left out of the save: smoothing 0, no
        // snapshots, and a step whose magnitude is below 1e-7.
        plume.set_smooth_massrate(0);
        plume.Setup().plume_step = 5e-8;
        SetUlv5Start(plume.Setup(), 2024, 12, 31, 23, 30);
        ASSERT_TRUE(plume.Prepare(SomeSummary(), ScratchScenario(), 50.0f, 0.1f, 4.0f, "./"));
        plume.SetRadius(12.5);
        XmlDoc xml;
        SaveTaskSection(&plume, xml.section);
        EXPECT_FALSE(xml.Has("snapshot_count"));  // 0
        EXPECT_FALSE(xml.Has("plume_step"));      // below 1e-7
        EXPECT_EQ(xml_attr_int(xml.Setup(), "smooth_massrate", -1), 0);
        EXPECT_EQ(xml_attr_int(xml.Setup(), "start_minute", -1), 30);
        // The radius is written here only because the plume is prepared; the default plume above
        // writes no radius.
        EXPECT_EQ(xml_attr_real(xml.Setup(), "avg_boilzone_radius", 0), 12.5);  // while prepared
    }
}

// Every field is set away from its default, so a key lost on saving or loading shows up as a
// default value after the reload.
TEST(NearFieldSection, settings_survive_a_round_trip) {
    CBubblePlume saved;
    NearFieldSetup& s = saved.Setup();
    s.ambient = QStringLiteral("Nordsjø_vinter");
    s.ambient_start_time = 2.5;
    s.plume_tracking = 1800;
    s.plume_step = -0.25;
    s.plume_output = 60;
    s.snapshot_interval = 0.5;
    s.option_hydrate = true;
    s.water_temperature = 6.5f;
    saved.set_smooth_massrate(7);
    SetUlv5Start(s, 2031, 2, 3, 4, 5);
    saved.SetConfirmed(true);
    XmlDoc xml;
    SaveTaskSection(&saved, xml.section);

    CBubblePlume loaded;
    LoadTaskSection(&loaded, xml.section);
    const NearFieldSetup& l = loaded.Setup();
    EXPECT_EQ(l.ambient, s.ambient);
    EXPECT_EQ(l.ambient_start_time, 2.5);
    EXPECT_EQ(l.plume_tracking, 1800);
    // -0.25 comes back as +0.25 because only the magnitude is written.
    EXPECT_EQ(l.plume_step, 0.25);  // saved as its magnitude
    EXPECT_EQ(l.plume_output, 60);
    EXPECT_EQ(l.snapshot_interval, 0.5);
    EXPECT_TRUE(l.option_hydrate);
    EXPECT_FALSE(l.option_oceandif);
    EXPECT_EQ(l.water_temperature, 6.5f);
    EXPECT_EQ(loaded.smooth_massrate(), 7);
    EXPECT_TRUE(l.option_Ulv5);
    EXPECT_EQ(l.start_year, 2031);
    EXPECT_EQ(l.start_month, 2);
    EXPECT_EQ(l.start_day, 3);
    EXPECT_EQ(l.start_hour, 4);
    EXPECT_EQ(l.start_minute, 5);
    EXPECT_TRUE(loaded.IsConfirmed());
    // The saved plume was never prepared, so no radius was written and the reload has no result.
    EXPECT_FALSE(loaded.HasResult());
}

// Builds a "nearfield" section by hand with the given typed keys.
struct SectionBuilder {
    // The "setup" child is created after xml, so it hangs under the section that xml already owns.
    XmlDoc xml;
    xmlNodePtr setup =
        xmlNewChild(xml.section, nullptr, reinterpret_cast<const xmlChar*>("setup"), nullptr);
    SectionBuilder& Int(const char* k, int v) {
        xml_add_int(xml_new_attribute(setup, k), v);
        return *this;
    }
    SectionBuilder& Bool(const char* k, bool v) {
        xml_add_boolean(xml_new_attribute(setup, k), v);
        return *this;
    }
    SectionBuilder& Text(const char* k, const char* v) {
        xml_add_string(xml_new_attribute(setup, k), v);
        return *this;
    }
};

TEST(NearFieldSection, smoothing_without_its_key_is_what_a_new_plume_starts_with) {
    struct Case {
        const char* what;
        // The two key fields are signed ints so that -1 can mean the key is left out; the builder
        // writes a key only when its value is 0 or more.
        int snapshots, smoothing;  // -1: key absent
        int loaded;
    };
    // The table shows how smoothing is chosen. With neither key present, loading gives 4, the
    // new-plume default, and not the 9 set before loading. With only snapshot_count present, its
    // value is taken. An explicit 0 is kept. When both keys are present, smooth_massrate wins, so
    // {2, 6} loads 6.
    const Case cases[] = {
        {"neither key", -1, -1, 4},
        {"snapshot count only", 3, -1, 3},
        {"smoothing 0", -1, 0, 0},
        {"both", 2, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionBuilder b;
        if (c.snapshots >= 0) b.Int("snapshot_count", c.snapshots);
        if (c.smoothing >= 0) b.Int("smooth_massrate", c.smoothing);
        CBubblePlume plume;
        // Loading must overwrite this 9 in every case; no row expects it back.
        plume.set_smooth_massrate(9);
        LoadTaskSection(&plume, b.xml.section);
        EXPECT_EQ(plume.smooth_massrate(), c.loaded);
    }
}

TEST(NearFieldSection, an_invalid_ulv5_start_date_clears_the_confirmation) {
    struct Case {
        const char* what;
        bool ulv5;
        int year, month, day, hour, minute;
        bool confirmed;
    };
    // 2024-02-29 is a leap day, so it counts as valid. A minute of 316 is refused as it stands,
    // not reduced modulo 60. When option_Ulv5 is false, an all-zero date still leaves the plume
    // confirmed.
    const Case cases[] = {
        {"valid", true, 2024, 2, 29, 23, 59, true},
        {"no year", true, 0, 1, 1, 0, 0, false},
        {"month 13", true, 2024, 13, 1, 0, 0, false},
        {"day 32", true, 2024, 1, 32, 0, 0, false},
        {"hour 24", true, 2024, 1, 1, 24, 0, false},
        {"minute 60", true, 2024, 1, 1, 0, 60, false},
        {"minute 316 (not wrapped to 60)", true, 2024, 1, 1, 0, 316, false},
        {"no Ulv/5 output", false, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionBuilder b;
        b.Text("gas_confirmed", "true").Bool("option_Ulv5", c.ulv5);
        b.Int("start_year", c.year).Int("start_month", c.month).Int("start_day", c.day);
        b.Int("start_hour", c.hour).Int("start_minute", c.minute);
        CBubblePlume plume;
        LoadTaskSection(&plume, b.xml.section);
        EXPECT_EQ(plume.IsConfirmed(), c.confirmed);
    }
    // Only the text "true" confirms.
    SectionBuilder b;
    // Only lower-case "true" confirms; upper case confirms nothing.
    b.Text("gas_confirmed", "TRUE");
    CBubblePlume plume;
    LoadTaskSection(&plume, b.xml.section);
    EXPECT_FALSE(plume.IsConfirmed());
}

// A setting the file holds empty or unreadable is one the user never entered:
// it takes a value Nearfield Setup accepts (the time step its default's
// magnitude, a date field the first the dialog takes), is listed as repaired,
// and is refused by name until confirmed, through a save and a load. A stored
// result with an unreadable number is no result; an unreadable confirmation
// confirms nothing.
TEST(NearFieldSection, a_damaged_setting_is_repaired_in_range_and_listed_until_confirmed) {
    // Each value is read out through a function pointer returning double, so one table covers
    // float, int and bool fields. The lambdas capture nothing, so they convert to that pointer
    // type.
    const struct {
        const char* key;
        const char* inner;  // the damaged attribute's content
        double (*value)(const CBubblePlume&);
        double expected;
        bool listed;
    } cases[] = {
        {"water_temperature", "",
         [](const CBubblePlume& p) { return double(p.Setup().water_temperature); }, 15.0, true},
        {"plume_step", "", [](const CBubblePlume& p) { return p.Setup().plume_step; }, 0.5, true},
        {"plume_step", "<string>#short#</string>",
         [](const CBubblePlume& p) { return p.Setup().plume_step; }, 0.5, true},
        {"smooth_massrate", "<int val=\"40.0\"/>",
         [](const CBubblePlume& p) { return double(p.smooth_massrate()); }, 4.0, true},
        {"start_year", "", [](const CBubblePlume& p) { return double(p.Setup().start_year); },
         1970.0, true},
        {"start_month", "<int val=\"May\"/>",
         [](const CBubblePlume& p) { return double(p.Setup().start_month); }, 1.0, true},
        {"option_hydrate", "<boolean/>",
         [](const CBubblePlume& p) { return double(p.Setup().option_hydrate); }, 0.0, true},
        {"avg_boilzone_radius", "", [](const CBubblePlume& p) { return double(p.HasResult()); },
         0.0, false},
        {"gas_confirmed", "", [](const CBubblePlume& p) { return double(p.IsConfirmed()); }, 0.0,
         false},
    };
    // Each case first builds a section with a valid, confirmed Ulv/5 start date and a stored
    // radius, then puts the damaged attribute in place of the key under test.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.inner);
        SectionBuilder b;
        b.Bool("option_Ulv5", true).Int("start_year", 2024).Int("start_month", 6);
        b.Int("start_day", 1).Int("start_hour", 0).Int("start_minute", 0);
        // gas_confirmed and avg_boilzone_radius are written only when they are not the key under
        // test. The date keys under test are written and then removed just below.
        if (std::strcmp(c.key, "gas_confirmed") != 0) b.Text("gas_confirmed", "true");
        if (std::strcmp(c.key, "avg_boilzone_radius") != 0)
            xml_add_real(xml_new_attribute(b.setup, "avg_boilzone_radius"), 12.5);
        // The damaged attribute replaces a written one of the same name.
        if (AttributeNode old = xml_find_attribute(b.setup, c.key)) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
        const std::string inner =
            std::string("<attribute name=\"") + c.key + "\">" + c.inner + "</attribute>";
        xmlNodePtr parsed = nullptr;
        // The damaged attribute is parsed as a document of its own. Copying it recursively (flag
        // 1) with b's document as target makes the copy belong to b's document, so freeing part
        // afterwards leaves the copy intact.
        xmlDocPtr part = xmlReadMemory(inner.c_str(), int(inner.size()), nullptr, nullptr, 0);
        ASSERT_NE(part, nullptr);
        parsed = xmlDocCopyNode(xmlDocGetRootElement(part), b.xml.doc, 1);
        xmlFreeDoc(part);
        xmlAddChild(b.setup, parsed);

        CBubblePlume plume;
        xml_damage_begin();
        LoadTaskSection(&plume, b.xml.section);
        xml_damage_end();
        // The stored result is kept before it is checked. For the radius case an empty radius
        // still gives HasResult false: an unreadable number is no result.
        plume.KeepStoredResult();
        // Worked values: the plume_step repair gives 0.5, the magnitude of the -0.5 default. An
        // int of "40.0" fails to read and gives 4. An unreadable start_month gives 1, and an empty
        // start_year gives 1970.
        EXPECT_EQ(c.value(plume), c.expected);
        const QStringList listed = c.listed ? QStringList{c.key} : QStringList{};
        // Only setup values are listed as repaired. An unreadable radius or confirmation is
        // dropped without being listed, so no refusal follows for it.
        EXPECT_EQ(plume.RepairedSetup(), listed);
        const ValidationError refusal = CheckNearFieldRepairs(plume);
        EXPECT_EQ(refusal.id, c.listed ? unsigned(IDS_VALUE_REPAIRED) : 0u);
        // Every value put in is one the dialog takes.
        EXPECT_EQ(CheckNearFieldSetup(plume.Setup()).id, 0u);
        EXPECT_TRUE(plume.IsStartDateValid());

        // Kept through a save and a load; confirmed, the next save is clean.
        XmlDoc saved;
        SaveTaskSection(&plume, saved.section);
        CBubblePlume again;
        xml_damage_begin();
        LoadTaskSection(&again, saved.section);
        xml_damage_end();
        EXPECT_EQ(again.RepairedSetup(), listed);
        // Clearing the list acts as the user's confirmation; the next save then writes no
        // "repaired" key.
        again.RepairedSetup().clear();
        XmlDoc clean;
        SaveTaskSection(&again, clean.section);
        EXPECT_FALSE(clean.Has("repaired"));
    }
}

// The refusal names the setting as Nearfield Setup shows it and the value
// put in its place, with its unit.
TEST(NearFieldSection, a_repaired_setting_is_refused_by_its_label_and_value) {
    CBubblePlume plume;
    plume.Setup().plume_step = 0.5;
    plume.RepairedSetup() = {QStringLiteral("plume_step")};
    // Message ids are turned into text through AfxLoadString. The expected text gives the label
    // "Plume time step" and the value with its unit, "0.5 s".
    EXPECT_EQ(ValidationMessage(CheckNearFieldRepairs(plume),
                                [](unsigned id) { return AfxLoadString(int(id)); }),
              "Nearfield Setup, Plume time step: could not be read when the scenario was opened; "
              "0.5 s was put in its place. Confirm it with OK in Nearfield Setup, or enter "
              "another there.");
}

TEST(NearFieldSection, loading_drops_the_preparation_and_resets_absent_keys) {
    PreparedPlume plume;
    plume.Setup().ambient = QStringLiteral("old");
    plume.Setup().water_temperature = 2.0f;
    plume.Setup().option_hydrate = true;
    // Preparing first shows that loading drops the preparation, not just the setup values.
    ASSERT_TRUE(plume.Prepare(SomeSummary(), ScratchScenario(), 50.0f, 0.1f, 4.0f, "./"));
    SectionBuilder b;
    b.Int("smooth_massrate", 2);
    // Only smooth_massrate is present. Every other setting returns to the new-plume default rather
    // than keeping the old value, and plume_step comes back as -0.5, since in memory the default
    // keeps its sign.
    LoadTaskSection(&plume, b.xml.section);
    EXPECT_FALSE(plume.IsPrepared());
    EXPECT_EQ(plume.Setup().ambient, QString());
    EXPECT_EQ(plume.Setup().water_temperature, 15.0f);
    EXPECT_FALSE(plume.Setup().option_hydrate);
    EXPECT_EQ(plume.Setup().plume_step, -0.5);
    EXPECT_EQ(plume.smooth_massrate(), 2);

    // A section without "setup": the defaults of a new plume.
    XmlDoc bare;
    // A section with no "setup" child resets smoothing to 4 and not to the 2 just loaded, and
    // leaves the plume unconfirmed.
    LoadTaskSection(&plume, bare.section);
    EXPECT_EQ(plume.smooth_massrate(), 4);
    EXPECT_FALSE(plume.IsConfirmed());
}

}  // namespace
