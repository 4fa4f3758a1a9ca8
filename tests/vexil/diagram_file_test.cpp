// The scenario file: round trips, the safe replace, damaged files.
#include "support.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vexil/dia_xml.h"
#include "vexil/diagram_file.h"

namespace {

// Fake section data for the save and load callbacks: saved_value is what section_save writes,
// while loaded_value and loads record what section_load received and how often, so a test can tell
// whether a section element was visited at all.
struct Section {
    std::string saved_value = "kept";
    std::string loaded_value;
    int loads = 0;
};

// Writes the Section's saved_value as the node's "value" attribute; ud is whatever pointer the
// FileSection entry carries, here always a Section.
void section_save(void* ud, xmlNodePtr node) {
    xml_add_string(xml_new_attribute(node, "value"),
                   static_cast<Section*>(ud)->saved_value.c_str());
}

// Reads "value" back into loaded_value, with a missing attribute giving an empty string rather
// than a null, and counts the call so a test can check the callback ran exactly once or not at
// all.
void section_load(void* ud, xmlNodePtr node) {
    auto* s = static_cast<Section*>(ud);
    char* v = xml_attr_string(node, "value", nullptr);
    s->loaded_value = v ? v : "";
    // The copy returned by xml_attr_string is released with g_free once it has been copied into
    // the std::string.
    g_free(v);
    s->loads++;
}

// Each test gets a fresh diagram_data, two sections named "fluid" and "release" backed by the
// fixture's Section members, and its own scratch directory; the section table lives in the fixture
// so its pointers stay valid for the whole test.
class DiagramFile : public ::testing::Test {
protected:
    void SetUp() override {
        data = diagram_data_create();
        // Each entry pairs a Section with the element name it is stored under and the two
        // callbacks; the name is what a child of a models element is matched against on load.
        sections[0] = {&fluid, "fluid", section_save, section_load};
        sections[1] = {&release, "release", section_save, section_load};
        // The all-null entry marks the table's end; without it nothing tells a reader of the array
        // how many sections there are.
        sections[2] = {nullptr, nullptr, nullptr, nullptr};
        // Bytes outside ASCII in the release value check that section text survives a save and
        // load unchanged.
        release.saved_value = "r\xc3\xb8";
    }
    // Tests install failing write and rename functions; resetting both here with nullptr keeps an
    // injected failure from reaching the next test, even when a test stops early on a failed
    // ASSERT.
    void TearDown() override {
        diagram_data_free(data);
        xml_set_write_function(nullptr);
        diagram_file_set_rename_function(nullptr);
    }

    // Puts the object on the given layer or, by default, on the active one, and hands it back so a
    // caller can create and place it in one expression.
    diagram_object* add(diagram_object* obj, layer* l = nullptr) {
        layer_add_object(l ? l : data->active_layer, obj);
        return obj;
    }

    // A small network over two layers, with a connection across the layers.
    void build_network() {
        // The box is the target of the line's first handle; its point 2 is checked by index after
        // the round trip.
        diagram_object* box = add(make_box(0, 0));
        diagram_object* line = add(make_line(1, 0.5, 4, 0.5, 3));
        diagram_object* half = add(make_line(2, 2, 3, 3, 1, "TestHalf"));
        // The line's handle 0 goes onto point 2 of the box, and the half line's handle 0 onto
        // point 1 of the line, so connections run from line to box and from line to line.
        handle_attach(line, line->handles[0], box->connections[2]);
        handle_attach(half, half->handles[0], line->connections[1]);
        // The layer name carries bytes outside ASCII to check that names survive the round trip.
        layer* second = layer_create(g_strdup("Second \xc3\xb8"));
        diagram_add_layer(data, second);
        diagram_object* far = add(make_box(6, 0), second);
        // Handle 4 of a box on the second layer goes onto the line on the first layer, a
        // connection that crosses layers.
        handle_attach(far, far->handles[4], line->connections[2]);
        // And one from the first layer onto an object of the later layer.
        diagram_object* late = add(make_box(9, 9), second);
        diagram_object* early = add(make_line(8, 8, 9.5, 9));
        handle_attach(early, early->handles[1], late->connections[0]);
        // Handles sit on their points, as after editing.
        for (diagram_object* o : {box, line, late}) object_update_connections(data, o, 1);
        // Only box and line are numbered, so box gets 1, line gets 2 and xref_max ends at 2, the
        // values the round trip expects back.
        object_assign_xref(data, box);
        object_assign_xref(data, line);
        // A scaling other than the default shows that the diagram data is written and read back,
        // not just left at its initial value.
        data->scaling = 1.25f;
    }

    // Counts the entries of a directory whose names start with "__zef", the prefix the messages
    // show for the save's temporary files; zero after a save means no temporary file was left
    // behind.
    int count_temp_files(const std::string& dir) {
        int n = 0;
        GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
        while (const char* name = g_dir_read_name(d)) n += g_str_has_prefix(name, "__zef");
        g_dir_close(d);
        return n;
    }

    diagram_data* data;
    Section fluid, release;
    FileSection sections[3];
    ScratchDir tmp;
};

// Saves a network, loads it into fresh data with fresh sections, checks layers, connections,
// numbers and section values, then saves again and expects the same bytes as the first file.
TEST_F(DiagramFile, save_load_save_is_byte_identical_and_keeps_connections) {
    build_network();
    std::string a = tmp.path("a.zef"), b = tmp.path("b.zef");
    ASSERT_EQ(diagram_file_save(data, a.c_str(), 0, sections), 1);

    diagram_data* back = diagram_data_create();
    Section f2, r2;
    // Separate Section objects for the load keep the fixture's values from hiding a section that
    // was not read back.
    FileSection s2[] = {{&f2, "fluid", section_save, section_load},
                        {&r2, "release", section_save, section_load},
                        {nullptr, nullptr, nullptr, nullptr}};
    ASSERT_EQ(diagram_file_load(a.c_str(), back, s2), 1);
    EXPECT_EQ(r2.loaded_value, "r\xc3\xb8");
    EXPECT_EQ(f2.loads, 1);
    // Two objects were numbered before the save, so the counter comes back as 2.
    EXPECT_EQ(back->xref_max, 2);
    EXPECT_EQ(back->scaling, 1.25f);
    ASSERT_EQ(back->layers->len, 2u);
    EXPECT_STREQ(((layer*)g_ptr_array_index(back->layers, 1))->name, "Second \xc3\xb8");
    // After a load the first layer is the active one, whichever layer holds the most objects.
    EXPECT_EQ(back->active_layer, g_ptr_array_index(back->layers, 0));

    // Objects come back in the order they were added to each layer: box, line, half, early on the
    // first layer and far, late on the second, which is why plain indices find them.
    GList* objs = back->active_layer->objects;
    diagram_object* box = (diagram_object*)g_list_nth_data(objs, 0);
    diagram_object* line = (diagram_object*)g_list_nth_data(objs, 1);
    diagram_object* half = (diagram_object*)g_list_nth_data(objs, 2);
    diagram_object* early = (diagram_object*)g_list_nth_data(objs, 3);
    layer* second = (layer*)g_ptr_array_index(back->layers, 1);
    diagram_object* far = (diagram_object*)g_list_nth_data(second->objects, 0);
    diagram_object* late = (diagram_object*)g_list_nth_data(second->objects, 1);
    EXPECT_EQ(line->handles[0]->connected_to, box->connections[2]);
    EXPECT_EQ(half->handles[0]->connected_to, line->connections[1]);
    EXPECT_EQ(far->handles[4]->connected_to, line->connections[2]);
    EXPECT_EQ(early->handles[1]->connected_to, late->connections[0]);
    EXPECT_EQ(box->xref, 1);
    EXPECT_EQ(line->num_connections, 3);
    // Beyond the four links checked one by one, this checks the links of every object agree with
    // one another in both directions.
    EXPECT_TRUE(connections_consistent(back));

    // Without this the second save would write each Section's default saved_value; f2's default
    // matches what fluid wrote, but r2's does not match the release value in the file, and the two
    // files would differ.
    f2.saved_value = f2.loaded_value;
    r2.saved_value = r2.loaded_value;
    ASSERT_EQ(diagram_file_save(back, b.c_str(), 0, s2), 1);
    // Equal bytes show the load lost nothing the save writes, including connection order, layer
    // names and section text.
    EXPECT_EQ(read_file(a), read_file(b));
    diagram_data_free(back);
    EXPECT_EQ(count_temp_files(tmp.dir), 0);
}

// With backup set, the current target moves to the "~" name and the older "~" file is dropped;
// without it, or with no target yet, no "~" file appears.
TEST_F(DiagramFile, backup_keeps_the_previous_version) {
    std::string a = tmp.path("a.zef");
    // Both the target and an old backup already exist, so the backup step has to replace an
    // existing "~" file.
    write_file(a, "previous");
    write_file(a + "~", "older");
    ASSERT_EQ(diagram_file_save(data, a.c_str(), 1, sections), 1);
    // The backup holds what the target held before this save, not the older backup.
    EXPECT_EQ(read_file(a + "~"), "previous");
    // The new target is a real scenario file, shown by the root element's tag.
    EXPECT_NE(read_file(a).find("<zef:diagram"), std::string::npos);
    // Without backup the target is replaced and no "~" is made.
    std::string c = tmp.path("c.zef");
    write_file(c, "old");
    // With backup off the old content is simply replaced.
    ASSERT_EQ(diagram_file_save(data, c.c_str(), 0, sections), 1);
    EXPECT_FALSE(g_file_test((c + "~").c_str(), G_FILE_TEST_EXISTS));
    // A missing target skips the backup step.
    std::string n = tmp.path("new.zef");
    // Backup on but no target to keep: the save still succeeds and makes no "~" file.
    ASSERT_EQ(diagram_file_save(data, n.c_str(), 1, sections), 1);
    EXPECT_FALSE(g_file_test((n + "~").c_str(), G_FILE_TEST_EXISTS));
    EXPECT_EQ(count_temp_files(tmp.dir), 0);
}

// Has the signature of write(2) and fails every call with ENOSPC, as a full disk would, so no byte
// of the scenario can be written.
ssize_t full_device(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// A save that cannot write must leave both the target and an existing backup as they were, report
// the error once per attempt and leave no temporary file.
TEST_F(DiagramFile, a_full_device_keeps_the_old_scenario) {
    build_network();
    std::string a = tmp.path("a.zef");
    write_file(a, "previous scenario");
    // Every write of the XML output now fails; the test leaves it in place for both attempts and
    // TearDown resets it.
    xml_set_write_function(full_device);
    // With an older backup present, a failed save leaves it alone too.
    write_file(a + "~", "older backup");
    MessageCapture cap;
    // Both modes are tried, so a failed write must not have touched the backup even when backup
    // was asked for.
    for (int backup = 0; backup < 2; backup++) {
        EXPECT_EQ(diagram_file_save(data, a.c_str(), backup, sections), 0);
        EXPECT_EQ(read_file(a), "previous scenario");
        EXPECT_EQ(count_temp_files(tmp.dir), 0);
        EXPECT_EQ(read_file(a + "~"), "older backup");
    }
    // One message for each of the two failed saves; the first is checked word for word, including
    // the text g_strerror gives for ENOSPC.
    ASSERT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(cap.messages[0].text, "Couldn't write: '" + a + "': " + g_strerror(ENOSPC) + ".\n");
}

// Renames fail with EACCES when their target ends as chosen ("~" for the
// backup step, ".zef" for the final step).
std::string failing_rename_suffix;

// Refuses with EACCES any rename whose target ends in failing_rename_suffix and performs every
// other rename; with ".zef", the rename of the temporary file onto "a.zef" fails while a rename to
// "a.zef~" ends in "~" and still goes through.
int failing_rename(const char* from, const char* to) {
    if (g_str_has_suffix(to, failing_rename_suffix.c_str())) {
        errno = EACCES;
        return -1;
    }
    // Any rename that is not refused is done for real, so the steps before the failing one take
    // effect.
    return g_rename(from, to);
}

// Each case makes one step of the replace fail and expects the save to return 0, the target to
// keep its old content, no temporary file and one message naming the step, the paths and the
// reason.
TEST_F(DiagramFile, a_failed_step_names_the_step_and_the_reason_and_keeps_the_old_scenario) {
    build_network();
    std::string a = tmp.path("a.zef");
    const struct {
        const char* name;
        int backup;
        const char* failing;  // renames refused by their target's end; none: a folder in the way
        std::string starts, ends;  // the message (the temporary file's name ends in six random
                                   // characters)
    } cases[] = {
        {"final rename", 0, ".zef", "Couldn't rename: '" + tmp.path("__zef"),
         "' to '" + a + "': " + g_strerror(EACCES) + ".\n"},
        {"final rename after the backup", 1, ".zef", "Couldn't rename: '" + tmp.path("__zef"),
         "' to '" + a + "': " + g_strerror(EACCES) + ".\n"},
        {"backup in place of a folder", 1, nullptr,
         "Couldn't remove: '" + a + "~': ", std::string(g_strerror(EISDIR)) + ".\n"},
    };
    // All cases reuse the same target path, so each one starts by putting the old content back and
    // removing any backup.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(a, "previous scenario");
        // The previous case may have left a backup file; removing it gives every case the same
        // starting point.
        g_unlink((a + "~").c_str());
        if (c.failing) {
            failing_rename_suffix = c.failing;
            // The hook stays installed only for the save itself and is reset right after it.
            diagram_file_set_rename_function(failing_rename);
        } else {
            // A non-empty directory where the backup should go; the expected message shows the
            // save trying to remove it and failing with EISDIR, and the file inside keeps the
            // directory from being empty.
            ASSERT_EQ(g_mkdir_with_parents((a + "~/kept").c_str(), 0700), 0);
        }
        MessageCapture cap;
        EXPECT_EQ(diagram_file_save(data, a.c_str(), c.backup, sections), 0);
        // Reset before the checks so that read_file and the next case use the normal rename, even
        // if an EXPECT fails.
        diagram_file_set_rename_function(nullptr);
        EXPECT_EQ(read_file(a), "previous scenario");
        EXPECT_EQ(count_temp_files(tmp.dir), 0);
        ASSERT_EQ(cap.messages.size(), 1u);
        const std::string& text = cap.messages[0].text;
        // rfind with a start position of 0 only matches at the front, so this is a prefix test;
        // the six random characters of the temporary name sit between prefix and suffix and are
        // not compared.
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        EXPECT_TRUE(g_str_has_suffix(text.c_str(), c.ends.c_str())) << text;
        // The directory made for the folder case has to go, or every later case would find it in
        // the backup's place.
        if (!c.failing) {
            g_rmdir((a + "~/kept").c_str());
            g_rmdir((a + "~").c_str());
        }
    }
}

// The target's directory does not exist, so the first step, opening the temporary file, fails; the
// message names a "__zef" file inside that same missing directory, which shows the temporary file
// is made next to the target.
TEST_F(DiagramFile, an_unwritable_folder_is_reported) {
    MessageCapture cap;
    std::string a = tmp.path("missing/a.zef");
    EXPECT_EQ(diagram_file_save(data, a.c_str(), 1, sections), 0);
    ASSERT_EQ(cap.messages.size(), 1u);
    const std::string& text = cap.messages[0].text;
    // Only the start and the end of the message are compared, since the temporary name in between
    // is random.
    EXPECT_EQ(text.rfind("Couldn't open: '" + tmp.path("missing/") + "__zef", 0), 0u) << text;
    EXPECT_TRUE(g_str_has_suffix(
        text.c_str(), (std::string("' for writing: ") + g_strerror(ENOENT) + ".\n").c_str()))
        << text;
}

// With a target of bare file name the temporary file has to go in the current directory; the
// results are taken first and the old directory restored before any check, so a failing check
// cannot leave the process in the scratch directory.
TEST_F(DiagramFile, a_bare_file_name_saves_in_the_current_folder) {
    char* cwd = g_get_current_dir();
    ASSERT_EQ(g_chdir(tmp.dir.c_str()), 0);
    int ok = diagram_file_save(data, "bare.zef", 0, sections);
    // "." is the scratch directory at this point, because of the chdir above.
    int temps = count_temp_files(".");
    // Restoring the working directory before any EXPECT keeps every later test from running in the
    // scratch directory.
    g_chdir(cwd);
    g_free(cwd);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(temps, 0);
    EXPECT_TRUE(g_file_test(tmp.path("bare.zef").c_str(), G_FILE_TEST_EXISTS));
}

// The body of a scenario with two boxes and a line between them, with
// placeholders for the parts a case changes.
std::string scenario(const std::string& objects,
                     const std::string& root_open = "<zef:diagram xmlns:zef=\"urn:other\">",
                     const std::string& root_close = "</zef:diagram>") {
    // The file's namespace URI varies between tests ("urn:other" here, "urn:x" elsewhere) while
    // the prefix zef stays the same; the counter is set to 4, which repeated_number relies on.
    return "<?xml version=\"1.0\"?>\n" + root_open +
           "<zef:diagramdata><attribute name=\"xref_max\"><int "
           "val=\"4\"/></attribute></zef:diagramdata>"
           "<zef:layer name=\"Background\" visible=\"true\">" +
           objects + "</zef:layer>" + root_close;
}

// Box O0 with its corner at 0,0.
const std::string box_a =
    "<object type=\"TestBox\" version=\"1\" id=\"O0\"><attribute name=\"elem_corner\"><point "
    "val=\"0,0\"/></attribute></object>";
// Box O2 with its corner at 5,0; O1 is left to the line that runs between the two boxes.
const std::string box_b =
    "<object type=\"TestBox\" version=\"1\" id=\"O2\"><attribute name=\"elem_corner\"><point "
    "val=\"5,0\"/></attribute></object>";
// Line O1 with endpoints 1,0.5 and 5,0.5 and the given connection elements; type lets a case use
// TestHalf instead.
std::string line_with(const std::string& connections, const std::string& type = "TestLine") {
    return "<object type=\"" + type +
           "\" version=\"1\" id=\"O1\"><attribute name=\"conn_endpoints\"><point "
           "val=\"1,0.5\"/><point val=\"5,0.5\"/></attribute><connections>" +
           connections + "</connections></object>";
}

// A box carrying only an id and an object number, both as text, so a case can write numbers that
// do not parse or are out of range.
std::string numbered_box(const std::string& id, const std::string& xref) {
    return "<object type=\"TestBox\" version=\"1\" id=\"" + id +
           "\"><attribute name=\"xref\"><int val=\"" + xref + "\"/></attribute></object>";
}

// One damaged-file case: the file content, the expected return of the load, the exact messages in
// order, and the number of objects on the active layer, where -1 means the load fails and nothing
// is counted.
struct DamagedCase {
    const char* name;
    std::string content;  // empty: the case makes its own path
    int result;
    std::vector<std::string> messages;
    int objects;
};

// Each case writes a file, loads it into fresh data and compares the return, every message and,
// for loads that succeed, the object count and the consistency of all connections.
TEST_F(DiagramFile, damaged_files_give_their_messages_and_never_crash) {
    std::string f = tmp.path("d.zef");
    const std::string unknown = "<object type=\"Nonesuch\" version=\"1\" id=\"O9\"/>";
    // Entities e1 .. eN, each standing for the one before (e1 for e0 when it
    // loops), the last used in an attribute value or in an element.
    const auto chained = [](int n, bool loop, bool in_value) {
        std::string decl =
            loop ? "<!ENTITY e0 \"&e" + std::to_string(n) + ";\">" : "<!ENTITY e0 \"1\">";
        for (int i = 1; i <= n; i++)
            decl += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
        const std::string use = "&e" + std::to_string(n) + ";";
        // in_value puts the last reference in the scaling value and leaves a plain 1 there
        // otherwise; without in_value the reference goes into a pad element instead.
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [" + decl +
               "]>\n<zef:diagram xmlns:zef=\"urn:x\"><zef:diagramdata><attribute "
               "name=\"scaling\"><real val=\"" +
               (in_value ? use : "1") +
               "\"/></attribute></zef:diagramdata><zef:layer name=\"L\" "
               "visible=\"true\"/><zef:pad>" +
               (in_value ? "" : use) + "</zef:pad></zef:diagram>";
    };
    // The same refusal text serves both the entities nested too deeply and the entities in a loop.
    const std::string too_deep =
        "Error loading diagram " + f +
        ".\nIt exceeds what a scenario file may hold: its entities refer to one another too "
        "deeply, or in a loop.";
    // In huge_indices, 99999999999 is reported as 2147483647 and the repairs match the index taken
    // modulo the count: 2147483647 leaves 3 over 4 points and 1 over 2 handles; in repeated_number
    // the counter is 4, so the second box numbered 2 becomes 5.
    std::vector<DamagedCase> cases = {
        {"not_xml",
         "this is not xml <",
         0,
         {"Error loading diagram " + f + ".\nUnknown file type."},
         -1},
        {"empty_root",
         "<zef:diagram xmlns:zef=\"urn:x\"/>",
         0,
         {"Error loading diagram " + f + ".\nUnknown file type."},
         -1},
        {"root_foo",
         "<foo><bar/></foo>",
         0,
         {"Error loading diagram " + f + ".\nNot a ZEF Scenario file."},
         -1},
        {"no_prefix",
         "<diagram xmlns=\"urn:x\"><layer/></diagram>",
         0,
         {"Error loading diagram " + f + ".\nNot a ZEF Scenario file."},
         -1},
        {"unknown_type_between",
         scenario(box_a + unknown +
                  line_with("<connection handle=\"0\" to=\"O0\" connection=\"2\"/>") + unknown +
                  "<object type=\"Other\"/>" + box_b),
         1,
         {"Unknown types while reading diagram file\nNonesuch\nOther"},
         3},
        {"missing_point_corrected",
         scenario(box_a + line_with("<connection handle=\"0\" to=\"O0\" connection=\"6\"/>")),
         1,
         {"Warning:\nConnection to missing connection point\nfound -- corrected.\nTestLine (O1): "
          "handle 0 to point 6 of O0 -> point 2"},
         2},
        {"missing_handle_corrected",
         scenario(box_a +
                  line_with("<connection handle=\"3\" to=\"O0\" connection=\"2\"/>", "TestHalf")),
         1,
         {"Warning:\nConnection with non-existing connection\nhandle found -- "
          "corrected.\nTestHalf (O1): handle 3 to point 2 of O0 -> handle 0"},
         2},
        {"missing_linked_object",
         scenario(box_a + line_with("<connection handle=\"0\" to=\"O7\" connection=\"2\"/>")),
         1,
         {"Error loading diagram.\nLinked object not found in document.\nTestLine (O1): handle 0 "
          "to point 2 of O7 -> not connected"},
         2},
        {"point_on_object_without_points",
         scenario(box_a +
                  line_with("<connection handle=\"0\" to=\"O1\" connection=\"0\"/>", "TestLine")
                      .replace(0, 0, "")),
         1,
         {},
         2},
        {"negative_point",
         scenario(box_a + line_with("<connection handle=\"0\" to=\"O0\" connection=\"-1\"/>")),
         1,
         {"Error loading diagram.\nConnection point does not exist.\nTestLine (O1): handle 0 to "
          "point -1 of O0 -> not connected"},
         2},
        {"negative_handle",
         scenario(box_a + line_with("<connection handle=\"-5\" to=\"O0\" connection=\"1\"/>")),
         1,
         {"Error loading diagram.\nConnection handle does not exist.\nTestLine (O1): handle -5 to "
          "point 1 of O0 -> not connected"},
         2},
        {"huge_indices",
         scenario(
             box_a +
             line_with("<connection handle=\"99999999999\" to=\"O0\" connection=\"2147483647\"/>")),
         1,
         {"Warning:\nConnection to missing connection point\nfound -- corrected.\nTestLine (O1): "
          "handle 2147483647 to point 2147483647 of O0 -> point 3\n\n"
          "Connection with non-existing connection\nhandle found -- corrected.\nTestLine (O1): "
          "handle 2147483647 to point 2147483647 of O0 -> handle 1"},
         2},
        {"non_connectable_handle",
         scenario(box_a + box_b.substr(0, box_b.size() - 9) +
                  "<connections><connection handle=\"0\" to=\"O0\" "
                  "connection=\"1\"/></connections></object>"),
         1,
         {"Error? trying to connect a non connectable handle.\nCheck this out...\n"},
         2},
        {"duplicate_id",
         scenario(box_a + box_a +
                  line_with("<connection handle=\"0\" to=\"O0\" connection=\"2\"/>")),
         1,
         {"Warning:\nDuplicate object id O0 found -- links go to the first object."},
         3},
        {"not_an_object", scenario(box_a + "<thing/>"), 1, {"Error reading diagram file\n"}, 1},
        {"unreadable_values",
         scenario("<object type=\"TestBox\" version=\"1\" id=\"O0\"><attribute "
                  "name=\"elem_width\"><real val=\"wide\"/></attribute>"
                  "<attribute name=\"elem_height\"><real val=\"nan\"/></attribute></object>"),
         1,
         {"Warning:\nValues that could not be read were replaced:\nTestBox (O0): "
          "elem_width \"wide\" -> 1 (default)\n"
          "TestBox (O0): elem_height \"nan\" -> 1 (default)"},
         1},
        // Every kind of damage of one load comes in one message; a number
        // written as another kind of number keeps its value.
        {"damage_of_every_kind",
         scenario("<object type=\"TestBox\" version=\"1\" id=\"O0\"><attribute "
                  "name=\"elem_width\"><int val=\"3\"/></attribute>"
                  "<attribute name=\"xref\"><int val=\"4\"/></attribute>"
                  "<attribute name=\"elem_height\"><float val=\"2\"/></attribute>"
                  "<attribute name=\"obj_pos\"><int val=\"2\"/></attribute></object>" +
                  unknown + unknown +
                  line_with("<connection handle=\"0\" to=\"O7\" connection=\"2\"/>"
                            "<connection handle=\"1\" to=\"O8\" connection=\"2\"/>")),
         1,
         {"Unknown types while reading diagram file\nNonesuch\n\n"
          "Error loading diagram.\nLinked object not found in document.\nTestLine (O1): handle 0 "
          "to point 2 of O7 -> not connected\n\n"
          "Error loading diagram.\nLinked object not found in document.\nTestLine (O1): handle 1 "
          "to point 2 of O8 -> not connected\n\n"
          "Values that could not be read were replaced:\n"
          "TestBox (O0) object 4: obj_pos int \"2\" -> unchanged\n"
          "TestBox (O0) object 4: elem_width int \"3\" -> 3\n"
          "TestBox (O0) object 4: elem_height float \"2\" -> 1 (default)"},
         2},
        {"repeated_number",
         scenario(numbered_box("O0", "2") + numbered_box("O2", "2")),
         1,
         {"Warning:\nObject numbers that repeat or are out of range were renumbered:\nTestBox "
          "(O2): 2 -> 5"},
         2},
        {"same_handle_twice",
         scenario(box_a + box_b +
                  line_with("<connection handle=\"0\" to=\"O0\" connection=\"2\"/><connection "
                            "handle=\"0\" to=\"O2\" connection=\"1\"/>")),
         1,
         {},
         3},
        {"huge_point_count",
         scenario("<object type=\"TestLine\" id=\"O1\"><attribute name=\"numcp\"><int "
                  "val=\"2000000000\"/></attribute></object>"),
         1,
         {},
         1},
        {"entities_five_deep", chained(5, false, true), 1, {}, 0},
        {"entities_40_deep_in_a_value", chained(40, false, true), 0, {too_deep}, -1},
        {"entities_40_deep_in_an_element", chained(40, false, false), 0, {too_deep}, -1},
        {"entities_in_a_loop", chained(3, true, false), 0, {too_deep}, -1},
        {"external_entity",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
             scenario("<object type=\"TestBox\" id=\"O0\"><attribute "
                      "name=\"s\"><string>#&e;#</string></attribute></object>")
                 .substr(22),
         1,
         {},
         1},
    };
    // The same file is rewritten for each case, and the message capture and the diagram data are
    // new for each, so no message or object carries over.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(f, c.content);
        MessageCapture cap;
        diagram_data* d = diagram_data_create();
        EXPECT_EQ(diagram_file_load(f.c_str(), d, sections), c.result);
        // Messages are compared as a whole list, so both an extra message and a missing one fail
        // the case.
        EXPECT_EQ(cap.texts(), c.messages);
        // Layer and connections are only inspected when the case expects objects to have been
        // read.
        if (c.objects >= 0) {
            EXPECT_EQ((int)g_list_length(d->active_layer->objects), c.objects);
            EXPECT_TRUE(connections_consistent(d));
        }
        diagram_data_free(d);
    }
}

// Damaged points and rectangles of many objects are repairs of the one
// message of the load, each listed with what was put in its place, and
// nothing goes to the log (which had two lines for each such object).
TEST_F(DiagramFile, damaged_points_are_listed_repairs_not_log_lines) {
    // A box whose bounding rectangle and corner point are given as raw text, so a case can write
    // values that do not parse.
    const auto box = [](int id, const char* corner, const char* bounds) {
        return "<object type=\"TestBox\" version=\"1\" id=\"O" + std::to_string(id) +
               "\"><attribute name=\"obj_bb\"><rectangle val=\"" + bounds +
               "\"/></attribute><attribute name=\"elem_corner\"><point val=\"" + corner +
               "\"/></attribute></object>";
    };
    const std::string f = tmp.path("points.zef");
    // The expected listing shows which parts of each damaged value are kept: "5" becomes 5,0, the
    // too-large first coordinate of "1e12,3" becomes 0, the rectangle "1,2" gains 0,0 as its
    // second corner and the inf coordinate of "2,inf" becomes 0.
    write_file(
        f, scenario(box(0, "5", "0,0;1,1") + box(1, "1e12,3", "0,0;1,1") + box(2, "2,inf", "1,2")));
    // The log is captured as well as the messages, so a repair written to the log would fail the
    // test even if the message were right.
    LogCapture logs;
    MessageCapture cap;
    diagram_data* d = diagram_data_create();
    EXPECT_EQ(diagram_file_load(f.c_str(), d, sections), 1);
    diagram_data_free(d);
    EXPECT_EQ(logs.lines, std::vector<std::string>{});
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"Warning:\nValues that could not be read were replaced:\n"
                                       "TestBox (O0): elem_corner point \"5\" -> 5,0\n"
                                       "TestBox (O1): elem_corner point \"1e12,3\" -> 0,3\n"
                                       "TestBox (O2): obj_bb rectangle \"1,2\" -> 1,2;0,0\n"
                                       "TestBox (O2): elem_corner point \"2,inf\" -> 2,0"});
}

// A file whose internal entities stand for far more than the file itself (a
// 100 kB entity used 10,000 times: a gigabyte of text from 130 kB) is refused
// with one message, and the refusal costs little memory: the load runs in a
// child process whose peak resident size is read back. An entity within the
// limit is still read.
TEST_F(DiagramFile, entities_beyond_a_small_multiple_of_the_file_are_refused) {
    // entity_bytes sets the length of the one entity, 0 selects a nested entity instead, uses is
    // how often the scaling value refers to it, and result is the expected return of the load.
    struct Case {
        const char* name;
        size_t entity_bytes;
        int uses;
        int result;
    } cases[] = {
        {"gigabyte", 100000, 10000, 0},
        {"nested gigabyte", 0, 10000, 0},  // ten entities of ten uses of the 100 kB one
        {"within the limit", 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string decl;
        if (c.entity_bytes > 0) {
            // The entity is "0." followed by entity_bytes - 3 zeros and a 1, entity_bytes
            // characters in all; for 4 it is "0.01", the scaling the case within the limit
            // expects.
            decl = "<!ENTITY e \"0." + std::string(c.entity_bytes - 3, '0') + "1\">";
        } else {
            // x is 100,000 bytes and e holds ten references to x, so each "&e;" stands for
            // 1,000,000 bytes, and 10,000 uses for ten billion.
            decl = "<!ENTITY x \"" + std::string(99999, '0') + "1\"><!ENTITY e \"";
            for (int i = 0; i < 10; i++) decl += "&x;";
            decl += "\">";
        }
        std::string refs;
        // Each reference is 3 bytes, so 10,000 uses add only 30 kB to the file.
        for (int i = 0; i < c.uses; i++) refs += "&e;";
        const std::string f = tmp.path("entities.zef");
        write_file(f, "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [" + decl +
                          "]>\n<zef:diagram xmlns:zef=\"urn:x\"><zef:diagramdata><attribute "
                          "name=\"scaling\"><real val=\"" +
                          refs +
                          "\"/></attribute></zef:diagramdata><zef:layer name=\"L\" "
                          "visible=\"true\"/></zef:diagram>");
        // Flushing before fork keeps buffered output from being written twice, once by the parent
        // and once by the child.
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // In the child the load runs with its own message sink and no sections; the verdict goes
        // back as the exit code, and _exit skips the exit handlers and the test framework's
        // teardown that belong to the parent.
        if (child == 0) {
            std::vector<std::string> texts;
            message_set_sink([](message_icon, const char* text,
                                void* all) { ((std::vector<std::string>*)all)->push_back(text); },
                             &texts);
            diagram_data* d = diagram_data_create();
            const int result = diagram_file_load(f.c_str(), d, nullptr);
            const bool refused_once =
                texts.size() == 1 && texts[0] == "Error loading diagram " + f +
                                                     ".\nIts entities would expand it to more "
                                                     "than 4 times its size; the file was not "
                                                     "opened.";
            // A load expected to succeed must say nothing and give the scaling 0.01 from the small
            // entity; one expected to fail must give exactly the one refusal.
            const bool ok = result == c.result &&
                            (result == 1 ? texts.empty() && d->scaling == 0.01f : refused_once);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        // wait4 reports the child's resource use, and ru_maxrss is its peak resident size, in
        // kilobytes on Linux, so the bound below is 100 MB.
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LT(usage.ru_maxrss, 100L * 1024) << "kB at the peak";
    }
}

// The entity rule's bound: references that stand for exactly four times the
// file's bytes are read, one byte of file less and the file is refused. The
// file is padded with a comment to put it on either side of the bound.
TEST_F(DiagramFile, the_entity_bound_is_four_times_the_file_to_the_byte) {
    // 1000 bytes of entity used 200 times stand for 200,000 bytes, a quarter of which is 50,000: a
    // file of 50,000 bytes is read and one of 49,999 is refused.
    const std::string entity(1000, '7');
    const int uses = 200;  // 200,000 bytes stand behind the references
    // The comment's padding grows the file without adding references, so the expanded size stays
    // fixed while the file's size moves.
    const auto content = [&](size_t pad) {
        std::string refs;
        for (int i = 0; i < uses; i++) refs += "&e;";
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [<!ENTITY e \"" + entity +
               "\">]>\n<!--" + std::string(pad, ' ') +
               "-->\n<zef:diagram xmlns:zef=\"urn:x\"><zef:diagramdata><attribute "
               "name=\"scaling\"><real val=\"0.5\"/></attribute></zef:diagramdata><zef:layer "
               "name=\"L\" visible=\"true\"/><zef:pad>" +
               refs + "</zef:pad></zef:diagram>";
    };
    const size_t expanded = entity.size() * uses;
    const size_t bare = content(0).size();
    // The bare file has to be smaller than the bound, or the padding needed to reach it would be
    // negative.
    ASSERT_LT(bare, expanded / 4);
    struct Case {
        const char* name;
        size_t size;  // of the file
        int result;
    } cases[] = {
        {"four times the file", expanded / 4, 1},
        {"a byte of file less", expanded / 4 - 1, 0},
    };
    const std::string f = tmp.path("bound.zef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bare already holds the empty comment, so adding c.size - bare blanks gives exactly
        // c.size bytes.
        const std::string text = content(c.size - bare);
        // Guards the arithmetic: if the content changed and the size missed the bound, the test
        // would check the wrong side of it.
        ASSERT_EQ(text.size(), c.size);
        write_file(f, text);
        MessageCapture cap;
        diagram_data* d = diagram_data_create();
        EXPECT_EQ(diagram_file_load(f.c_str(), d, nullptr), c.result);
        if (c.result == 1) {
            EXPECT_TRUE(cap.texts().empty());
            EXPECT_EQ(d->scaling, 0.5f);
        } else {
            EXPECT_EQ(cap.texts(), std::vector<std::string>{
                                       "Error loading diagram " + f +
                                       ".\nIts entities would expand it to more than 4 times its "
                                       "size; the file was not opened."});
        }
        diagram_data_free(d);
    }
}

// The tree's bound at its edge: 32 bytes of tree for each byte of file, a
// node 160 bytes and each text its length, counted by hand for the file
// below (N empty elements, a text of T bytes, P blanks before the root):
//   the root and its namespace                2 x 160                = 320
//   the layer and its two attributes          160 + (320 + 1) + (320 + 4) = 805
//   the N elements                            160 N
//   t, its attribute "a&e;b" (a text, the reference, the text after it)
//                                             160 + 160 + (160 + 5) + 2 x 160 = 805
//   t's text                                  160 + T
//   the entity's declaration                  160 + 1
//   in all                                    2251 + 160 N + T
// With N = 120 and T = 21 that is 21,472 bytes, 32 times the file's 671: read.
// A blank moved from before the root into the text keeps the file's size and
// adds a byte to the tree: refused.
TEST_F(DiagramFile, the_tree_bound_is_32_times_the_file_to_the_byte) {
    // Moving one blank from before the root into t's text keeps the file at 671 bytes but adds one
    // byte to the tree: 2251 + 160 × 120 + 22 = 21,473, one more than 32 × 671 = 21,472.
    const auto content = [](int text, int blanks) {
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [<!ENTITY e \"E\">]>\n" +
               std::string(blanks, ' ') +
               "<zef:diagram xmlns:zef=\"urn:x\"><zef:layer name=\"L\" visible=\"true\"/>" +
               [] {
                   std::string empty;
                   for (int i = 0; i < 120; i++) empty += "<a/>";
                   return empty;
               }() +
               "<zef:t v=\"a&e;b\">" + std::string(text, 'x') + "</zef:t></zef:diagram>";
    };
    const struct {
        const char* name;
        int text, blanks, result;
    } cases[] = {
        {"at the bound", 21, 1, 1},
        {"a byte of text more", 22, 0, 0},
    };
    const std::string f = tmp.path("tree.zef");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = content(c.text, c.blanks);
        // Both cases must be exactly 671 bytes for the hand count above to hold; any change to the
        // content shows up here first.
        ASSERT_EQ(text.size(), 671u);
        write_file(f, text);
        MessageCapture cap;
        diagram_data* d = diagram_data_create();
        EXPECT_EQ(diagram_file_load(f.c_str(), d, nullptr), c.result);
        diagram_data_free(d);
        if (c.result == 1) {
            EXPECT_EQ(cap.texts(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(cap.texts(),
                      std::vector<std::string>{"Error loading diagram " + f +
                                               ".\nReading it would take more than 32 times its "
                                               "size in memory (at most 160 MB); the file was not "
                                               "opened."});
        }
    }
}

// The peak a hostile file may cost the loader's process. Under
// AddressSanitizer the process also carries the shadow of what it touches
// and a quarantine of freed blocks (256 MB by default), so the bound grows by
// that much; an unbounded parse (gigabytes) still fails it there.
long peak_allowed(long loader_kb) {
#if defined(__SANITIZE_ADDRESS__)
    // For a 40 MB case this allows 2 × 40,960 + 327,680 = 409,600 kB.
    return 2 * loader_kb + 320L * 1024;
#else
    return loader_kb;
#endif
}

// Files built to exhaust the loader, however they are packed: compressed
// (the parser would inflate it without bound), a tree many times the file
// (one-byte entity references, each a node; plain elements past the
// ceiling), past the parser's own limits (nesting, a text of 10 MB), a tag
// of many attributes (which costs the parser time that grows with their
// square), a file past the ceiling, a device that never ends, a named pipe
// that no one writes. Each is refused with one message that says what the
// file is or exceeds, and the refusal stays small: the load runs in a child
// whose peak resident size is read back (and which an alarm ends should the
// load wait).
TEST_F(DiagramFile, hostile_files_are_refused_within_bounded_memory) {
    // A well-formed start with scaling 0.5 and one layer; the cases append their payload after it
    // and close it with tail.
    const std::string head =
        "<?xml version=\"1.0\"?>\n<zef:diagram xmlns:zef=\"urn:x\"><zef:diagramdata><attribute "
        "name=\"scaling\"><real val=\"0.5\"/></attribute></zef:diagramdata><zef:layer name=\"L\" "
        "visible=\"true\"/>";
    const std::string tail = "</zef:diagram>";
    // Whole pieces are appended until at least bytes characters are there, so the result may pass
    // bytes by less than one piece; the reserve covers that overshoot.
    const auto repeated = [](const std::string& piece, size_t bytes) {
        std::string out;
        out.reserve(bytes + piece.size());
        while (out.size() < bytes) out += piece;
        return out;
    };
    // Builds a pad tag with the given number of empty attributes a0, a1, ...; open and close let
    // it be written as the character references "&#60;" and "&#62;" inside an entity, and quote
    // lets that case use single quotes inside the double-quoted entity value.
    const auto crowded = [](int attributes, const char* quote, const char* open,
                            const char* close) {
        std::string tag = open + std::string("pad");
        for (int i = 0; i < attributes; i++) tag += " a" + std::to_string(i) + "=" + quote + quote;
        return tag + "/" + close;
    };
    // content is a function so each file, some tens of megabytes, is only built when its case
    // runs; cases with a null content have their file made by the loop itself.
    struct Case {
        const char* name;
        std::function<std::string()> content;  // made when its case runs
        bool gzip;
        std::string says;  // after "Error loading diagram FILE.\n"
        long peak_kb;
    } cases[] = {
        {"compressed",
         [&] { return head + repeated("<pad><real val=\"1\"/></pad>\n", 40 << 20) + tail; }, true,
         "It is compressed; scenario files are read as plain XML only. Decompress it and open "
         "the result.",
         40L * 1024},
        {"one-byte references, within the ceiling by size",
         [&] {
             // substr(22) drops the head's XML declaration, 21 characters and a newline, since
             // this file already has its own before the DOCTYPE.
             return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [<!ENTITY e \"0\">]>\n" +
                    head.substr(22) +
                    repeated("<pad>" + repeated("&e;", 30000) + "</pad>\n", 1 << 20) + tail;
         },
         false,
         "Reading it would take more than 32 times its size in memory (at most 160 MB); the file "
         "was not opened.",
         100L * 1024},
        {"one-byte references past the ceiling",
         [&] {
             return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [<!ENTITY e \"0\">]>\n" +
                    head.substr(22) +
                    repeated("<pad>" + repeated("&e;", 30000) + "</pad>\n", 8 << 20) + tail;
         },
         false,
         "Reading it would take more than 32 times its size in memory (at most 160 MB); the file "
         "was not opened.",
         300L * 1024},
        {"plain elements past the ceiling",
         [&] { return head + repeated("<pad><real val=\"1\"/></pad>\n", 12 << 20) + tail; }, false,
         "Reading it would take more than 32 times its size in memory (at most 160 MB); the file "
         "was not opened.",
         300L * 1024},
        {"nested 300 deep",
         [&] { return head + repeated("<a>", 900) + repeated("</a>", 1200) + tail; }, false,
         "It exceeds what a scenario file may hold: its elements are nested deeper than 256 "
         "levels.",
         40L * 1024},
        {"attribute of 10 MB",
         [&] { return head + "<pad v=\"" + std::string(10000001, '1') + "\"/>" + tail; }, false,
         "It exceeds what a scenario file may hold: a text or attribute value in it is longer "
         "than 10000000 bytes.",
         80L * 1024},
        // The largest of the three files that took 27 s, 117 s and more than
        // 300 s to parse (553 kB, 1.1 MB, 9.5 MB).
        {"one tag of 1.1 million attributes",
         [&] { return head + crowded(1100000, "\"", "<", ">") + tail; }, false,
         "It exceeds what a scenario file may hold: a tag in it has more than 256 attributes.",
         80L * 1024},
        // The tag made of character references inside an entity's value.
        {"one tag of 100,000 attributes in an entity",
         [&] {
             return "<?xml version=\"1.0\"?>\n<!DOCTYPE zef:diagram [<!ENTITY e \"" +
                    crowded(100000, "'", "&#60;", "&#62;") + "\">]>\n" + head.substr(22) +
                    "<pad>&e;</pad>" + tail;
         },
         false,
         "It exceeds what a scenario file may hold: a tag in it has more than 256 attributes.",
         40L * 1024},
        {"past the ceiling", nullptr, false,
         "It is larger than a scenario file can be (more than 160 MB); the file was not opened.",
         40L * 1024},
        {"a device without end", nullptr, false, "It is a device, not a file; it was not opened.",
         40L * 1024},
        {"a named pipe", nullptr, false, "It is a named pipe, not a file; it was not opened.",
         40L * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // The device case reads /dev/zero, which never ends; all other cases use a file in the
        // scratch directory.
        const std::string f =
            name == "a device without end" ? "/dev/zero" : tmp.path("hostile.zef");
        // The previous case may have left a named pipe there, which would make mkfifo fail and
        // writing to it block, so the name is removed first; /dev/zero itself is never removed.
        if (f != "/dev/zero") g_unlink(f.c_str());
        if (name == "past the ceiling") {
            write_file(f, head);
            // One byte past 160 MB, the largest size the refusal text names; truncate extends the
            // file without writing data.
            ASSERT_EQ(truncate(f.c_str(), (160 << 20) + 1), 0);  // sparse: no disk used
        } else if (name == "a named pipe") {
            // No process opens the pipe for writing, so a plain read would wait forever; the load
            // has to refuse it from what the path is.
            ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
        } else if (c.content && c.gzip) {
            const std::string plain = tmp.path("hostile.xml");
            write_file(plain, c.content());
            // The plain XML goes through gzip into the target path, so the file holds gzip data,
            // which the load must refuse instead of inflating.
            ASSERT_EQ(system(("gzip -c '" + plain + "' > '" + f + "'").c_str()), 0);
        } else if (c.content) {
            write_file(f, c.content());
        }
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If the load blocks, for example on the pipe, SIGALRM ends the child after 60
            // seconds; it then did not exit normally and the WIFEXITED check below fails.
            alarm(60);
            std::vector<std::string> texts;
            message_set_sink([](message_icon, const char* text,
                                void* all) { ((std::vector<std::string>*)all)->push_back(text); },
                             &texts);
            diagram_data* d = diagram_data_create();
            const int result = diagram_file_load(f.c_str(), d, nullptr);
            // A pass needs a return of 0 and exactly one message, equal to the common prefix
            // followed by the case's text.
            const bool refused_once = result == 0 && texts.size() == 1 &&
                                      texts[0] == "Error loading diagram " + f + ".\n" + c.says;
            // Printing what the child said is the only trace of a wrong message, since the child
            // reports back only its exit code.
            if (!refused_once)
                for (const std::string& t : texts) fprintf(stderr, "said: %s\n", t.c_str());
            _exit(refused_once ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // peak_allowed widens the bound when AddressSanitizer is on; otherwise the case's own
        // figure is used.
        EXPECT_LT(usage.ru_maxrss, peak_allowed(c.peak_kb)) << "kB at the peak";
    }
}

// The attribute rule's bound: a tag of 256 attributes is read, one of 257
// refused, whatever its quotes and spaces.
TEST_F(DiagramFile, a_tag_of_more_than_256_attributes_is_refused) {
    const std::string f = tmp.path("attributes.zef");
    // 256 attributes is the most a tag may have, so 256 is read and 257 refused.
    for (const int attributes : {256, 257}) {
        SCOPED_TRACE(attributes);
        std::string tag = "<zef:pad";
        // Odd attributes are written with spaces around "=" and a ">" inside single quotes, even
        // ones with a tab before them and empty double quotes, so the count cannot rely on one way
        // of quoting or on ">" ending the tag.
        for (int i = 0; i < attributes; i++)
            tag +=
                i % 2 ? " a" + std::to_string(i) + " = '>'" : "\ta" + std::to_string(i) + "=\"\"";
        // (A short tag of many attributes is a large tree for its bytes: the
        // comment keeps the file within the tree's bound.)
        write_file(f, "<zef:diagram xmlns:zef=\"urn:x\"><zef:layer name=\"L\" visible=\"true\"/>" +
                          tag + "/><!--" + std::string(20000, ' ') + "--></zef:diagram>");
        MessageCapture cap;
        diagram_data* d = diagram_data_create();
        const int result = diagram_file_load(f.c_str(), d, nullptr);
        diagram_data_free(d);
        if (attributes == 256) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(cap.texts(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(cap.texts(), std::vector<std::string>{
                                       "Error loading diagram " + f +
                                       ".\nIt exceeds what a scenario file may hold: a tag in it "
                                       "has more than 256 attributes."});
        }
    }
}

// After a load every object number is unique and in range and the counter
// lies above all of them, so the next number cannot repeat or overflow.
TEST_F(DiagramFile, object_numbers_are_unique_and_bounded_after_load) {
    // xref_max and the object numbers are given as text; numbers and counter are what the load
    // must leave, and warned says whether one message is expected.
    struct Case {
        const char* name;
        std::string xref_max;
        std::vector<std::string> xrefs;  // of the boxes O0, O1, ...
        std::vector<int> numbers;        // after the load
        int counter;                     // xref_max after the load
        bool warned;
    } cases[] = {
        {"clean", "3", {"1", "3", "0"}, {1, 3, 0}, 3, false},
        {"all the same", "3", {"3", "3", "3"}, {3, 4, 5}, 5, true},
        {"counter at the int limit", "2147483647", {"0", "0"}, {0, 0}, 0, true},
        {"counter below the numbers", "1", {"1", "6"}, {1, 6}, 6, true},
        {"negative counter", "-4", {"0"}, {0}, 0, true},
        {"numbers out of range", "2", {"-3", "2", "2000000", "2147483647"}, {3, 2, 4, 5}, 5, true},
        {"number that does not parse", "2", {"two", "2"}, {0, 2}, 2, true},
    };
    // In "all the same" the counter is 3 and all boxes hold 3: the first keeps 3 and the others
    // take 4 and 5, leaving the counter at 5; in "numbers out of range" the counter is 2 and -3,
    // 2000000 and 2147483647 become 3, 4 and 5 in object order.
    std::string f = tmp.path("n.zef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string boxes;
        for (size_t i = 0; i < c.xrefs.size(); i++)
            boxes += numbered_box("O" + std::to_string(i), c.xrefs[i]);
        // Each case writes its own counter and boxes into the same file path.
        write_file(f,
                   "<?xml version=\"1.0\"?>\n<zef:diagram "
                   "xmlns:zef=\"urn:x\"><zef:diagramdata><attribute name=\"xref_max\"><int val=\"" +
                       c.xref_max +
                       "\"/></attribute></zef:diagramdata><zef:layer name=\"L\" visible=\"true\">" +
                       boxes + "</zef:layer></zef:diagram>");
        MessageCapture cap;
        diagram_data* d = diagram_data_create();
        // Damaged numbers never make the load fail; at most they add one message.
        ASSERT_EQ(diagram_file_load(f.c_str(), d, nullptr), 1);
        std::vector<int> numbers;
        for (GList* o = d->active_layer->objects; o; o = o->next)
            numbers.push_back(((diagram_object*)o->data)->xref);
        // In "counter at the int limit" both boxes keep 0 and the counter drops to 0, so two zeros
        // are not treated as a repeat.
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(d->xref_max, c.counter);
        // Every renumbering of one load is reported in a single message, not one message for each
        // object.
        EXPECT_EQ(cap.messages.size(), c.warned ? 1u : 0u);
        // Numbering every object afterwards gives each its own number.
        for (GList* o = d->active_layer->objects; o; o = o->next)
            object_assign_xref(d, (diagram_object*)o->data);
        for (GList* o = d->active_layer->objects; o; o = o->next)
            EXPECT_EQ(object_find_by_xref(d, ((diagram_object*)o->data)->xref), o->data);
        diagram_data_free(d);
    }
}

// One bad handle and one bad point in the same connection are both repaired, and the test checks
// where the connection ends up.
TEST_F(DiagramFile, repairs_land_on_the_right_handle_and_point) {
    std::string f = tmp.path("r.zef");
    write_file(f,
               scenario(box_a + line_with("<connection handle=\"3\" to=\"O0\" connection=\"6\"/>",
                                          "TestHalf")));
    MessageCapture cap;
    ASSERT_EQ(diagram_file_load(f.c_str(), data, sections), 1);
    diagram_object* box = (diagram_object*)g_list_nth_data(data->active_layer->objects, 0);
    diagram_object* line = (diagram_object*)g_list_nth_data(data->active_layer->objects, 1);
    // Point 6 of 4 is point 2; handle 3 of 2 searches handle 1 (not connectable), then 0.
    EXPECT_EQ(line->handles[0]->connected_to, box->connections[2]);
    EXPECT_EQ(line->handles[0]->pos.x, 1);
    EXPECT_EQ(fluid.loads, 0);  // no models element: no callback
}

// A directory and a missing path each fail with their own message; in the models part only the
// first models element reaches the callbacks, and an element with no matching section is passed
// over.
TEST_F(DiagramFile, directories_missing_files_and_models_matching) {
    MessageCapture cap;
    // The scratch directory is passed where a file is expected.
    EXPECT_EQ(diagram_file_load(tmp.dir.c_str(), data, sections), 0);
    std::string missing = tmp.path("none.zef");
    EXPECT_EQ(diagram_file_load(missing.c_str(), data, sections), 0);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"You must specify a file, not a directory.\n",
                                        "Couldn't open: '" + missing + "' for reading.\n"}));
    std::string f = tmp.path("m.zef");
    write_file(f,
               scenario(box_a, "<zef:diagram xmlns:zef=\"urn:x\">",
                        "<zef:other/><zef:models><zef:unknown/><zef:release><attribute "
                        "name=\"value\"><string>#v#</string></attribute></zef:release></zef:models>"
                        "<zef:models><zef:fluid/></zef:models></zef:diagram>"));
    diagram_data* d = diagram_data_create();
    EXPECT_EQ(diagram_file_load(f.c_str(), d, sections), 1);
    // release sits in the first models element after an unknown element, and it is still found and
    // read.
    EXPECT_EQ(release.loaded_value, "v");
    // fluid appears only in the second models element, and its callback is never called.
    EXPECT_EQ(fluid.loads, 0);
    diagram_data_free(d);
}

// With no diagramdata element the defaults remain, such as a scaling of 1; with no layer the load
// still succeeds and gives one layer named "Background".
TEST_F(DiagramFile, first_child_layer_and_no_layer_cases) {
    std::string f = tmp.path("l.zef");
    write_file(f, "<zef:diagram xmlns:zef=\"urn:x\"><zef:layer name=\"L\" visible=\"true\">" +
                      box_a + "</zef:layer></zef:diagram>");
    // Here the layer is the root's first child, with no diagramdata before it.
    ASSERT_EQ(diagram_file_load(f.c_str(), data, sections), 1);
    EXPECT_STREQ(data->active_layer->name, "L");
    EXPECT_EQ(g_list_length(data->active_layer->objects), 1u);
    // No scaling is in the file, so the scaling stays 1.
    EXPECT_EQ(data->scaling, 1.0f);

    // A root with only an empty diagramdata element and no layer at all.
    write_file(f, "<zef:diagram xmlns:zef=\"urn:x\"><zef:diagramdata/></zef:diagram>");
    diagram_data* d = diagram_data_create();
    ASSERT_EQ(diagram_file_load(f.c_str(), d, sections), 1);
    ASSERT_EQ(d->layers->len, 1u);
    EXPECT_STREQ(d->active_layer->name, "Background");
    // The extents also keep their default, with a right edge of 10.
    EXPECT_EQ(d->extents.right, 10);
    diagram_data_free(d);
}

}  // namespace
