/*
 * Provides a document/view/template framework on Qt: documents own the data and a list of views,
 * views draw through OnDraw to the screen and to printers, and templates build a document, frame
 * and view from factories and open files. Commands route from view to document to template, each
 * trying its own handlers first. A document deletes itself in OnCloseDocument, detaching its views
 * and closing their frames, and unregisters from its template in its destructor. Printer setup and
 * the file-name prompt can be replaced through process-wide handlers, and CEditView prints a
 * read-only text edit in pages that keep headings with their opening lines.
 */
#include "doc_view.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <algorithm>

#include "command_ids.h"
#include "frames.h"
#include "message_box.h"
#include "string_table.h"
#include "win_app.h"

// ---------------------------------------------------------------- CView

CView::CView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Print shows the print dialog; the direct variant skips it and uses the configured printer as
    // is.
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(true); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(false); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

// Unregistering keeps the document's view list free of a pointer to this destroyed view.
CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

// Walks up the parent chain to the first MDI child frame; null while the view is not yet placed in
// one.
CMDIChildWnd* CView::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CMDIChildWnd*>(w)) return frame;
    return nullptr;
}

// An initial update is an update with no sender and hint 0, which by default just repaints.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0); }

void CView::OnUpdate(CView*, long) { viewport()->update(); }

// The view's own handlers come first, then the document's, which in turn falls back to its
// template.
bool CView::OnCmdMsg(int id, CCmdUI* ui) {
    if (CCmdTarget::OnCmdMsg(id, ui)) return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, ui);
}

// A cancelled dialog returns false, and OnFilePrint then stops without a message.
bool CView::OnPreparePrinting(QPrinter* printer) {
    QPrintDialog dialog(printer, this);
    return dialog.exec() == QDialog::Accepted;
}

// The printer pointer is set only around the begin/draw/end sequence, so OnDraw can tell printing
// from screen painting; one painter covers the whole job, and OnDraw starts any further pages
// itself.
bool CView::PrintTo(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer)) return false;
    m_pPrinter = printer;
    OnBeginPrinting(printer);
    OnDraw(&painter);
    OnEndPrinting(printer);
    m_pPrinter = nullptr;
    painter.end();
    return true;
}

namespace {
// One function-local setup shared by printing and preview; an empty function applies nothing.
PrinterSetup& printerSetup() {
    static PrinterSetup setup;
    return setup;
}
}  // namespace

// Returns the previous setup so the caller can put it back later.
PrinterSetup AfxSetPrinterSetup(PrinterSetup setup) {
    PrinterSetup old = std::move(printerSetup());
    printerSetup() = std::move(setup);
    return old;
}

bool CView::OnFilePrint(bool withDialog) {
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup()) printerSetup()(printer);
    if (withDialog && !OnPreparePrinting(&printer)) return false;
    // Without a printer Qt falls back to a PDF without a file name, which
    // prints nothing: say so rather than do nothing.
    const bool toFile =
        printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (!toFile && printer.printerName().isEmpty()) {
        AfxMessageBox(AFX_IDP_NO_PRINTER, MB_ICONEXCLAMATION);
        return false;
    }
    if (!PrintTo(&printer)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// The preview dialog asks for pages through paintRequested, possibly more than once, and each
// request reruns the full PrintTo on the printer it passes.
void CView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup()) printerSetup()(printer);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { PrintTo(p); });
    preview.exec();
}

// A default-constructed QSize is invalid, which makes UpdateScrollBars derive the page and line
// steps.
void CView::SetScrollSizes(QSize total, QSize page, QSize line) {
    m_totalSize = total;
    m_pageSize = page;
    m_lineSize = line;
    UpdateScrollBars();
    viewport()->update();
}

QPoint CView::GetScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CView::ScrollToPosition(QPoint pos) {
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setValue(pos.y());
}

// Each range is the content size minus the viewport, floored at 0. For example, total 1000x800 in
// a 600x900 viewport gives ranges 0..400 and 0..0, a page of 100x80 and a line of 10x8. Steps are
// floored at 1 so a tiny total still scrolls.
void CView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, m_totalSize.width() - client.width()));
    v->setRange(0, std::max(0, m_totalSize.height() - client.height()));
    // Default page: a tenth of the total; default line: a tenth of the page.
    const QSize page = m_pageSize.isValid() ? m_pageSize : m_totalSize / 10;
    const QSize line = m_lineSize.isValid() ? m_lineSize : page / 10;
    h->setPageStep(std::max(1, page.width()));
    v->setPageStep(std::max(1, page.height()));
    h->setSingleStep(std::max(1, line.width()));
    v->setSingleStep(std::max(1, line.height()));
}

void CView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // Shifting by the negative scroll position lets OnDraw use content coordinates.
    painter.translate(-GetScrollPosition());
    OnDraw(&painter);
}

void CView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes how much content lies out of view, so the ranges are recomputed.
    UpdateScrollBars();
}

// The deltas are ignored: the whole viewport repaints and paintEvent reads the offsets from the
// scroll bars.
void CView::scrollContentsBy(int, int) { viewport()->update(); }

// ------------------------------------------------------------ CDocument

CDocument::CDocument() {
    // Save As passes an empty path so DoSave always prompts; Close goes ahead only when
    // SaveModified allows it.
    OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(QString()); });
    OnCommand(ID_FILE_CLOSE, [this] {
        if (SaveModified()) OnCloseDocument();
    });
}

CDocument::~CDocument() {
    // Clearing the back pointers keeps the views' destructors from calling RemoveView on this
    // document once it is gone.
    for (CView* view : m_views) view->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title) {
    m_strTitle = title;
    for (CMDIChildWnd* frame : GetFrames()) frame->OnUpdateFrameTitle();
}

// The early return avoids refreshing titles when nothing changed.
void CDocument::SetModifiedFlag(bool modified) {
    if (m_bModified == modified) return;
    m_bModified = modified;
    for (CMDIChildWnd* frame : GetFrames()) frame->OnUpdateFrameTitle();
}

// The stored path is made absolute, while the title is the bare file name.
void CDocument::SetPathName(const QString& path, bool addToMRU) {
    m_strPathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    if (addToMRU && AfxGetApp()) AfxGetApp()->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view) {
    // Guards against duplicates; the back pointer is set either way.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, long hint) {
    // The loop walks a copy because an OnUpdate may add or remove views; the sender is skipped
    // since it already shows the change.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (view != sender) view->OnUpdate(sender, hint);
}

// Views outside any frame are skipped; the result has one entry per framed view.
std::vector<CMDIChildWnd*> CDocument::GetFrames() const {
    std::vector<CMDIChildWnd*> frames;
    for (CView* view : m_views)
        if (CMDIChildWnd* frame = view->GetParentFrame()) frames.push_back(frame);
    return frames;
}

// The title is kept, since OpenDocumentFile sets it before calling this.
bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

// The base clears contents and the flag only; OpenDocumentFile sets the path after success.
bool CDocument::OnOpenDocument(const QString&) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

// The flag makes any nested call during the frames' closing return at once. The frames are
// collected before the views detach, because GetFrames finds them through the views. Ends with
// delete this, so the document must be heap-allocated and nothing may use it after the call.
void CDocument::OnCloseDocument() {
    if (m_bClosing) return;
    m_bClosing = true;
    // Detach the views first: their frames go away later than this document.
    const std::vector<CMDIChildWnd*> frames = GetFrames();
    for (CView* view : std::vector<CView*>(m_views)) RemoveView(view);
    for (CMDIChildWnd* frame : frames) frame->CloseFromDocument();
    DeleteContents();
    delete this;
}

// Closing one of several frames never prompts; only the last frame asks to save.
bool CDocument::CanCloseFrame(CMDIChildWnd* frame) {
    for (CMDIChildWnd* other : GetFrames())
        if (other != frame) return true;
    return SaveModified();
}

void CDocument::OnFrameClosed(CMDIChildWnd*) {
    // With no views left the document closes itself; otherwise the remaining frames refresh their
    // titles.
    if (m_views.empty())
        OnCloseDocument();
    else
        for (CMDIChildWnd* frame : GetFrames()) frame->OnUpdateFrameTitle();
}

// Yes returns the outcome of saving, No returns true and keeps the changes unsaved, and Cancel
// returns false. An unsaved document is named by its title.
bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    switch (AfxMessageBox(AfxFormatString1(AFX_IDP_ASK_TO_SAVE, name),
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL:
            return false;
        case IDYES:
            return DoFileSave();
        default:
            return true;
    }
}

// An empty path prompts, starting from the current path or, for a never-saved document, the title
// plus the template's extension. With replace false the document keeps its old path.
bool CDocument::DoSave(const QString& path, bool replace) {
    QString newName = path;
    if (newName.isEmpty()) {
        newName = m_strPathName;
        if (newName.isEmpty() && m_pDocTemplate)
            newName = m_strTitle + m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
        if (!AfxDoPromptFileName(newName, false, m_pDocTemplate)) return false;
    }
    // One message: the document's own (naming the file and the reason) when
    // it gave one, else the framework's.
    const unsigned shown = AfxMessageBoxCount();
    if (!OnSaveDocument(newName)) {
        // The message counter distinguishes a failure the document already reported from a silent
        // one, so the user sees exactly one message.
        if (AfxMessageBoxCount() == shown)
            AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_ICONEXCLAMATION);
        return false;
    }
    if (replace) SetPathName(newName);
    return true;
}

// Prompts when there is no path or the existing file is read-only; a path whose file does not yet
// exist is saved directly.
bool CDocument::DoFileSave() {
    const QFileInfo info(m_strPathName);
    if (m_strPathName.isEmpty() || (info.exists() && !info.isWritable())) return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CDocument::OnCmdMsg(int id, CCmdUI* ui) {
    if (CCmdTarget::OnCmdMsg(id, ui)) return true;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, ui);
}

// --------------------------------------------------------- CDocTemplate

CDocTemplate::CDocTemplate(int resourceId, const QString& docString, DocFactory newDoc,
                           FrameFactory newFrame, ViewFactory newView)
    : m_nResourceId(resourceId),
      m_strDocString(docString),
      m_newDoc(std::move(newDoc)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)) {}

// Each OnCloseDocument deletes the document, and its destructor removes it from the list, so the
// loop shrinks the list until it is empty.
CDocTemplate::~CDocTemplate() { CloseAllDocuments(); }

// The string holds newline-separated fields; a missing index yields an empty string.
QString CDocTemplate::GetDocString(DocStringIndex index) const {
    const QStringList fields = m_strDocString.split(QLatin1Char('\n'));
    return fields.value(index);
}

void CDocTemplate::AddDocument(CDocument* doc) {
    // Unlike AddView, this does not check for duplicates.
    m_docs.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
    doc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments() {
    while (!m_docs.empty()) m_docs.back()->OnCloseDocument();
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CMDIChildWnd*) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    // Fails without a main window or factories; the caller must handle null.
    if (!main || !m_newFrame || !m_newView) return nullptr;
    CMDIChildWnd* frame = m_newFrame();
    frame->SetTemplate(this);
    CView* view = m_newView();
    frame->SetView(view);
    if (doc) doc->AddView(view);
    main->MdiArea()->addSubWindow(frame);
    // A new window opens at two thirds of the area (a report or diagram shows
    // a page of itself), not at its contents' small size hint.
    const QSize area = main->MdiArea()->viewport()->size();
    // Example: a 900x600 area wants 600x400; a 600x450 area wants 480x360; a 400x300 area wants
    // 480x360 but is capped at 400x300. The frame only grows, never shrinks below its current
    // size.
    const QSize wanted(std::max(area.width() * 2 / 3, 480), std::max(area.height() * 2 / 3, 360));
    frame->resize(std::max(frame->width(), std::min(wanted.width(), area.width())),
                  std::max(frame->height(), std::min(wanted.height(), area.height())));
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible) {
    // The view's initial update runs before the frame is shown, so its first paint has its
    // contents.
    if (CView* view = frame->GetActiveView()) view->OnInitialUpdate();
    if (doc)
        for (CMDIChildWnd* f : doc->GetFrames()) f->OnUpdateFrameTitle();
    if (makeVisible) {
        frame->show();
        // The area's placement cascades; a window it would push past the
        // area's edge moves back inside, whole where it fits.
        if (QMdiArea* area = frame->mdiArea()) {
            const QRect room = area->viewport()->rect();
            QRect placed = frame->geometry();
            // Right and bottom are fixed first, then left and top, so a window larger than the
            // area keeps its top-left corner inside. Example: with the room's right edge at 799, a
            // window from x 500 of width 400 moves to x 400.
            if (placed.right() > room.right()) placed.moveRight(room.right());
            if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
            if (placed.left() < room.left()) placed.moveLeft(room.left());
            if (placed.top() < room.top()) placed.moveTop(room.top());
            frame->move(placed.topLeft());
        }
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->MDIActivate(frame);
    }
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
    CDocument* doc = m_newDoc();
    // Registered before the frame is built; if the frame fails, deleting the document unregisters
    // it through its destructor.
    AddDocument(doc);
    CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    bool ok;
    if (path.isEmpty()) {
        // The counter rises only for new documents, so the first untitled one gets the doc name
        // with 1 appended.
        doc->SetTitle(GetDocString(docName) + QString::number(++m_nUntitledCount));
        ok = doc->OnNewDocument();
    } else {
        // One message: the document's own (naming the file and the reason)
        // when it gave one, else the framework's.
        const unsigned shown = AfxMessageBoxCount();
        ok = doc->OnOpenDocument(path);
        if (ok)
            doc->SetPathName(path);
        else if (AfxMessageBoxCount() == shown)
            AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
    }
    if (!ok) {
        // A failed document goes through the full close, which also closes the frame just created.
        doc->OnCloseDocument();
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// ------------------------------------------------------------ file names

namespace {
FileNameHandler& fileNameHandler() {
    static FileNameHandler handler;
    return handler;
}
}  // namespace

FileNameHandler AfxSetFileNameHandler(FileNameHandler handler) {
    // Returns the previous handler so the caller can restore it.
    FileNameHandler old = std::move(fileNameHandler());
    fileNameHandler() = std::move(handler);
    return old;
}

bool AfxDoPromptFileName(QString& path, bool open, CDocTemplate* tmpl) {
    QString filter;
    QString ext;
    if (tmpl) {
        ext = tmpl->GetDocString(CDocTemplate::filterExt);
        filter = tmpl->GetDocString(CDocTemplate::filterName);
    }
    // Qt separates filters with ";;", so the template's filter comes first and an all-files entry
    // follows.
    filter += QStringLiteral(";;All Files (*)");
    // A set handler replaces the dialog entirely, gets the open flag, the path to change and the
    // filter, and gets no extension appended.
    if (fileNameHandler()) return fileNameHandler()(open, path, filter);
    QWidget* parent = AfxGetMainWnd();
    const QString chosen = open ? QFileDialog::getOpenFileName(parent, QString(), path, filter)
                                : QFileDialog::getSaveFileName(parent, QString(), path, filter);
    if (chosen.isEmpty()) return false;
    path = chosen;
    // The extension is added only when saving a name without a suffix: a name with no dot gets it,
    // while one that already has a suffix is kept as typed.
    if (!open && !ext.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ext;
    return true;
}

// ------------------------------------------------------------ CEditView

CEditView::CEditView(QWidget* parent) : CView(parent), m_pEdit(new QPlainTextEdit(viewport())) {
    // The text edit scrolls itself, so the view's own scroll bars stay off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEdit);
    // Read-only with no wrapping keeps the columns of the text as generated.
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Focus given to the view goes on to the text edit.
    setFocusProxy(m_pEdit);
}

void CEditView::OnDraw(QPainter* painter) {
    // The text edit paints itself on the screen; the printer gets the text,
    // line by line in the control's own (fixed) font at a reading size, in
    // the page's paint rectangle (the diagram's printout margins) and on as
    // many pages as it takes. Lines are never wrapped: the columns stay.
    if (!IsPrinting()) return;
    QPrinter* printer = GetPrinter();
    const QFont font = PrintFont();
    painter->setFont(font);
    // Metrics for the printer device give line spacing in printer pixels, the same units as the
    // paint rectangle.
    const QFontMetricsF metrics(font, printer);
    const QStringList lines = m_pEdit->toPlainText().split(QLatin1Char('\n'));
    // Each page is a pair: the index of its first line and its line count.
    const auto pages = PrintPages(lines, LinesPerPage(printer));
    const QRectF paint = printer->pageLayout().paintRectPixels(printer->resolution());
    const int count = static_cast<int>(pages.size());
    const QString header = PrintHeader();
    const int top = header.isEmpty() ? 0 : 2;  // the header and an empty line
    for (int p = 0; p < count; ++p) {
        if (p > 0) printer->newPage();
        // The header sits on the first row of every page, with its baseline one ascent below the
        // top.
        if (!header.isEmpty()) painter->drawText(QPointF(0, metrics.ascent()), header);
        for (int i = 0; i < pages[p].second; ++i)
            painter->drawText(QPointF(0, metrics.ascent() + (top + i) * metrics.lineSpacing()),
                              lines[pages[p].first + i]);
        // The page number on the last line of the paint rectangle, centred.
        const QRectF foot(0, paint.height() - metrics.lineSpacing(), paint.width(),
                          metrics.lineSpacing());
        painter->drawText(foot, Qt::AlignHCenter | Qt::AlignBottom,
                          QStringLiteral("Page %1 of %2").arg(p + 1).arg(count));
    }
}

// Splits lines into pages of at most perPage lines. A heading is a non-indented line ending in a
// colon that is first or follows a blank line. A heading met part-way through a page starts a new
// page when it and its opening lines (up to kHeadingKeep, the next heading or the end) would not
// fit but would fit on a fresh page. Example: perPage 50, 48 lines placed, a 3-line opening: 51 is
// over 50, so the heading opens page two. Empty input still gives one empty page.
std::vector<std::pair<int, int>> CEditView::PrintPages(const QStringList& lines, int perPage) {
    perPage = std::max(1, perPage);
    const int n = static_cast<int>(lines.size());
    auto isHeading = [&](int i) {
        const QString& line = lines[i];
        return !line.isEmpty() && !line.front().isSpace() && line.endsWith(QLatin1Char(':')) &&
               (i == 0 || lines[i - 1].trimmed().isEmpty());
    };
    std::vector<std::pair<int, int>> pages;
    int first = 0, onPage = 0;
    for (int i = 0; i < n; ++i) {
        bool full = onPage == perPage;
        if (!full && onPage > 0 && isHeading(i)) {
            // The section's opening lines, up to its end or the next heading.
            int keep = 1;
            while (keep < kHeadingKeep && i + keep < n && !isHeading(i + keep)) ++keep;
            // keep <= perPage avoids breaking for a section opening that could never fit on any
            // page.
            full = onPage + keep > perPage && keep <= perPage;
        }
        if (full) {
            pages.emplace_back(first, onPage);
            first = i;
            onPage = 0;
        }
        ++onPage;
    }
    if (onPage > 0 || pages.empty()) pages.emplace_back(first, onPage);
    return pages;
}

QFont CEditView::PrintFont() const {
    // Keeps the edit's font family and sets only the print size.
    QFont font = m_pEdit->font();
    font.setPointSizeF(kPrintPointSize);
    return font;
}

int CEditView::LinesPerPage(QPrinter* printer) const {
    const QFontMetricsF metrics(PrintFont(), printer);
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // An empty line and the page number below the text, and the header with
    // its empty line above it.
    const int header = PrintHeader().isEmpty() ? 0 : 2;
    // Example: a 6000-pixel paint height with 100-pixel spacing gives 60 rows, minus 2 for the
    // footer and 2 for a header, leaving 56; the result is never below 1.
    return std::max(1, int(page.height() / metrics.lineSpacing()) - 2 - header);
}
