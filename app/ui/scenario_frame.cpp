/*
 * Opens a summary window on the frame's active document. The document template whose file type id
 * is ZEF.Report builds the window. The constructor binds the new-summary command to that handler.
 */
#include "scenario_frame.h"

#include "command_ids.h"
#include "doc_view.h"
#include "message_box.h"
#include "win_app.h"

CScenarioFrame::CScenarioFrame() {
    OnCommand(ID_WINDOW_NEW_SUMMARY, [this] { OnNewSummaryWindow(); });
}

void CScenarioFrame::OnNewSummaryWindow() {
    CDocument* doc = GetActiveDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_ICONERROR);
        return;
    }
    for (const auto& tmpl : AfxGetApp()->GetTemplates()) {
        if (tmpl->GetDocString(CDocTemplate::regFileTypeId) != QLatin1String("ZEF.Report"))
            continue;
        if (CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, this))
            tmpl->InitialUpdateFrame(frame, doc);
        // The handler stops at the first matching template, even when no frame was made. With no
        // match it does nothing and shows no message.
        return;
    }
}
