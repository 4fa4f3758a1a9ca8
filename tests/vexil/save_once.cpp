// Saves a small diagram with the library's save, a backup kept as the
// program keeps it: the process that the save tests kill and trace.
//   vexil_save_once FILE MARK    (MARK names the diagram's layer)
// Exit status: 0 saved, 1 not saved (the message on standard error).
#include <cstdio>

#include "vexil/diagram_file.h"
#include "vexil/diagramdata.h"
#include "vexil/message.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    message_set_sink([](message_icon, const char* text, void*) { fputs(text, stderr); }, nullptr);
    diagram_data* data = diagram_data_create();
    diagram_add_layer(data, layer_create(g_strdup(argv[2])));
    const int saved = diagram_file_save(data, argv[1], 1, nullptr);
    diagram_data_free(data);
    return saved ? 0 : 1;
}
