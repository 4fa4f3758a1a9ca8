/*
 * The viewer's main window holds a variable picker above a chart, with copy and close buttons
 * below it. Start checks the command line and the file, resets the chart, and loads the result.
 * ReadResultFile fills the visible variable combo and a hidden combo that holds each entry's data
 * column at the same index. Selecting an entry runs updateplot, which draws that column and calls
 * RefreshChart. RefreshChart scales both axes from axes_ through ApplyScale and places the manual
 * axis-crossing lines. The Edit menu, opened by a right click on the plot, offers copy and axis
 * formatting.
 */
#include "main_window.h"

#include "command_line.h"
#include "data_dir.h"
#include "options_dialog.h"
#include "message_box.h"
#include "plot_view.h"
#include "text_utils.h"
#include "variable_list.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The curve's colour and the crossing lines' colour; tests look for them.
const QColor kCurveColour(0, 0, 192);
const QColor kCrossingColour(Qt::black);

// Without autoFillBackground, the palette's white Window colour would not be painted.
QWidget* WhitePane(QWidget* parent, const QString& name) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Qt::white);
    pane->setPalette(palette);
    return pane;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kMainCaption);
    // programDir_ is later passed to the result reader to locate the conversion table.
    programDir_ = DataDirOf(QCoreApplication::applicationDirPath());

    auto* top = WhitePane(this, QStringLiteral("picTop"));
    auto* topLayout = new QHBoxLayout(top);
    auto* label = new QLabel(QStringLiteral("Plot Variable:"), top);
    label->setObjectName(QStringLiteral("lblVariable"));
    lstVariable_ = new QComboBox(top);
    lstVariable_->setObjectName(QStringLiteral("lstVariable"));
    lstVariable_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lstColumn_ = new QComboBox(top);
    lstColumn_->setObjectName(QStringLiteral("lstColumn"));
    // The hidden combo holds the data column number for each entry of lstVariable_, at the same
    // index.
    lstColumn_->setVisible(false);
    topLayout->addWidget(label);
    topLayout->addWidget(lstVariable_, 1);
    topLayout->addWidget(lstColumn_);

    chart_ = new QChart();
    pltPlot_ = new PlotView(chart_, this);
    pltPlot_->setObjectName(QStringLiteral("pltPlot"));
    pltPlot_->setRenderHint(QPainter::Antialiasing);

    auto* bottom = WhitePane(this, QStringLiteral("picBottom"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    auto* right = WhitePane(bottom, QStringLiteral("picRight"));
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    cmdCopy_ = new QPushButton(QStringLiteral("&Copy"), right);
    cmdCopy_->setObjectName(QStringLiteral("cmdCopy"));
    cmdClose_ = new QPushButton(QStringLiteral("C&lose"), right);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    rightLayout->addWidget(cmdCopy_);
    rightLayout->addWidget(cmdClose_);
    bottomLayout->addWidget(right);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(pltPlot_, 1);
    layout->addWidget(bottom);

    mnuEdit_ = new QMenu(QStringLiteral("Edit"), this);
    mnuEdit_->setObjectName(QStringLiteral("mnuEdit"));
    QAction* copy = mnuEdit_->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("mnuCopy"));
    QAction* format = mnuEdit_->addAction(QStringLiteral("F&ormat Axis"));
    format->setObjectName(QStringLiteral("mnuFormatAxis"));

    connect(cmdCopy_, &QPushButton::clicked, this, &frmMain::onCopy);
    connect(cmdClose_, &QPushButton::clicked, this, &frmMain::close);
    // Every selection change redraws the plot; ReadResultFile blocks this signal while it refills
    // the list.
    connect(lstVariable_, &QComboBox::currentIndexChanged, this, &frmMain::updateplot);
    connect(copy, &QAction::triggered, this, &frmMain::onCopy);
    connect(format, &QAction::triggered, this, &frmMain::ShowFormatAxis);
    connect(pltPlot_, &PlotView::DblClick, this, &frmMain::ShowFormatAxis);
    connect(pltPlot_, &PlotView::MouseDown, this, &frmMain::onPlotMouseDown);

    // This is only a starting size; the first showEvent shrinks it when the screen is smaller.
    resize(900, 640);
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // fitted_ limits the fitting to the first show, so a later show keeps the user's size and
    // position.
    if (fitted_) return;
    fitted_ = true;
    QScreen* on = screen();
    if (!on) return;
    // A window manager may place the window anywhere, and a small screen (1000
    // pixels high, less its panels) must still show the buttons at the bottom.
    const QRect room = on->availableGeometry();
    // The frame is the thickness of the decorations. For example, with room of 800×600 and a frame
    // of 10×32, the most the client area can be is 790×568, so 900×640 becomes 790×568.
    const QSize frame = frameGeometry().size() - size();
    const QSize most(room.width() - frame.width(), room.height() - frame.height());
    if (width() > most.width() || height() > most.height())
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    QRect placed = frameGeometry();
    // Bottom and right are fixed first and top and left last, so if the frame still overhangs the
    // screen, its top-left corner, with the title bar, stays visible.
    if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.top() < room.top()) placed.moveTop(room.top());
    if (placed.left() < room.left()) placed.moveLeft(room.left());
    if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

bool frmMain::Start(const QStringList& arguments) {
    const CommandLine command = ParseCommandLine(arguments);
    // An empty command line shows the usage text and fails.
    if (command.empty) {
        MsgBox(UsageMessage(), MB_OK);
        return false;
    }
    data_.UnitSys = command.UnitSys;
    // IsPlt is set from the file name before the file is read.
    data_.IsPlt = IsResultTimeSeries(command.fileName);
    QString kind;
    if (!FileExists(command.fileName, &kind)) {
        // A non-empty kind means the name exists but is not a regular file, and the message names
        // what it is.
        MsgBox(command.fileName + (kind.isEmpty()
                                       ? QStringLiteral(" does not exist or has been moved!")
                                       : QStringLiteral(" is ") + kind +
                                             QStringLiteral(", not a file; it was not read!")),
               MB_ICONEXCLAMATION);
        return false;
    }
    setWindowTitle(kMainCaption + QStringLiteral(" [") + command.fileName + QStringLiteral("]"));
    // The chart is reset before reading, so a failed read leaves only the placeholder.
    InitPlotChart();
    // A file that cannot be read has been reported; an empty chart would only
    // look like a result.
    return ReadResultFile(command.fileName);
}

void frmMain::InitPlotChart() {
    // A white window: panes, the chart's surroundings and the chart itself.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    pltPlot_->setBackgroundBrush(Qt::white);
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    chart_->setTitleFont(QFont(QStringLiteral("Arial"), 14));
    chart_->setTitle(QStringLiteral("Tessel"));

    // The series, axes and crossing lines are created once; later calls only reset data, titles
    // and scale.
    if (!series_) {
        series_ = new QLineSeries(chart_);
        series_->setObjectName(QStringLiteral("series"));
        series_->setPen(QPen(kCurveColour, 2));
        chart_->addSeries(series_);
        axisX_ = new QValueAxis(chart_);
        axisX_->setObjectName(QStringLiteral("axisTime"));
        axisY_ = new QValueAxis(chart_);
        axisY_->setObjectName(QStringLiteral("axisValue"));
        for (QValueAxis* axis : {axisX_, axisY_}) {
            axis->setLabelFormat(QStringLiteral("%g"));
            axis->setTitleFont(QFont(QStringLiteral("Arial"), 12));
        }
        chart_->addAxis(axisX_, Qt::AlignBottom);
        chart_->addAxis(axisY_, Qt::AlignLeft);
        series_->attachAxis(axisX_);
        series_->attachAxis(axisY_);
        // crossing_[0] is drawn as a horizontal line and crossing_[1] as a vertical line; both
        // stay hidden until a manual intersection is set.
        for (int id = 0; id < 2; ++id) {
            crossing_[id] = new QLineSeries(chart_);
            crossing_[id]->setObjectName(id == 0 ? QStringLiteral("crossingTime")
                                                 : QStringLiteral("crossingValue"));
            crossing_[id]->setPen(QPen(kCrossingColour, 1));
            chart_->addSeries(crossing_[id]);
            crossing_[id]->attachAxis(axisX_);
            crossing_[id]->attachAxis(axisY_);
            crossing_[id]->setVisible(false);
        }
    }
    // Placeholder data of two rows, all 0.
    series_->replace(QList<QPointF>{QPointF(0, 0), QPointF(0, 0)});
    axisX_->setTitleText(QStringLiteral("Time [min] "));
    axisY_->setTitleText(QStringLiteral("Pressure [bar]"));
    // Clearing plotted_ makes RefreshChart scale over zeros, which auto-scaling pads to about
    // -1..1.
    plotted_ = PlotColumn();
    RefreshChart();
}

bool frmMain::ReadResultFile(const QString& fileName) {
    // The qualified name calls the free reader, not this member.
    if (!tessel::ReadResultFile(data_, fileName, programDir_)) return false;
    {
        // While the lists are refilled, blocking the signal avoids one redraw per item; updateplot
        // runs once afterwards.
        const QSignalBlocker blocker(lstVariable_);
        lstVariable_->clear();
        lstColumn_->clear();
        for (const VariableEntry& entry : BuildVariableList(data_)) {
            lstVariable_->addItem(entry.text);
            lstColumn_->addItem(QString::number(entry.column));
        }
        if (lstVariable_->count() > 0) lstVariable_->setCurrentIndex(0);
    }
    updateplot();
    return true;
}

void frmMain::updateplot() {
    // With fewer than two rows there is nothing to draw, and the current chart stays.
    if (data_.nRow < 2) return;
    const int index = lstVariable_->currentIndex();
    if (index < 0 || index >= lstColumn_->count()) return;  // nothing listed: the chart stays
    const int column = lstColumn_->itemText(index).toInt();
    PlotColumn column_data;
    // When the column cannot be built, the previous plot stays.
    if (!BuildPlotColumn(data_, column, column_data)) return;
    plotted_ = column_data;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(plotted_.x.size()));
    for (size_t i = 0; i < plotted_.x.size(); ++i)
        points.append(QPointF(plotted_.x[i], plotted_.y[i]));
    series_->replace(points);
    axisY_->setTitleText(plotted_.valueTitle);
    axisX_->setTitleText(plotted_.timeTitle);
    chart_->setTitle(lstVariable_->currentText());
    RefreshChart();
}

void frmMain::ApplyScale(int id, const std::vector<double>& values) {
    AxisState& state = axes_[id];
    QValueAxis* axis = QtAxis(id);
    if (state.autoScale) {
        double low = 0.0, high = 0.0;
        if (!values.empty()) {
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            low = *lo;
            high = *hi;
        }
        // A range that is empty within relative precision is widened. All values 5 give 4.5..5.5,
        // and all zeros give -1..1.
        if (high - low <= std::max(std::fabs(high), std::fabs(low)) * 1e-12) {
            const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
            low -= pad;
            high += pad;
        }
        // Of the nice scales with 4 to 8 major divisions, the one that wastes
        // the least room around the data.
        double bestMin = low, bestMax = high;
        int bestTicks = 6;
        // Tick counts 5 to 9 are tried. A later count is kept only when it gives a strictly
        // narrower range, so ties keep fewer ticks. The entry at 5 always replaces the initial
        // guess.
        for (int ticks = 5; ticks <= 9; ++ticks) {
            axis->setRange(low, high);
            axis->setTickCount(ticks);
            axis->applyNiceNumbers();
            if (ticks == 5 || axis->max() - axis->min() < bestMax - bestMin) {
                bestMin = axis->min();
                bestMax = axis->max();
                bestTicks = axis->tickCount();
            }
        }
        axis->setRange(bestMin, bestMax);
        axis->setTickCount(bestTicks);
        axis->setMinorTickCount(0);
        // The chosen scale is stored back as divisions, so that the options dialog and manual mode
        // start from it. For example, 6 ticks give 5 major divisions, and 0 minor ticks give 1
        // minor division.
        state.minimum = axis->min();
        state.maximum = axis->max();
        state.majorDivision = axis->tickCount() - 1;
        state.minorDivision = axis->minorTickCount() + 1;
    } else {
        // Manual mode converts divisions back to tick counts: 5 major divisions give 6 ticks.
        axis->setRange(state.minimum, state.maximum);
        axis->setTickCount(state.majorDivision + 1);
        axis->setMinorTickCount(state.minorDivision - 1);
    }
}

void frmMain::RefreshChart() {
    std::vector<double> xs, ys;
    if (plotted_.x.empty()) {
        xs = {0.0, 0.0};
        ys = {0.0, 0.0};
    } else {
        xs = plotted_.x;
        ys = plotted_.y;
    }
    // Both axes must be scaled before the loop below, because an automatic intersection copies the
    // partner's new minimum.
    ApplyScale(0, xs);
    ApplyScale(1, ys);
    // Qt Charts draws no axis crossing: a manual intersection is shown as a
    // line at the crossing value. An automatic one sits at the partner's
    // minimum, where the axes meet.
    for (int id = 0; id < 2; ++id) {
        AxisState& state = axes_[id];
        const AxisState& partner = axes_[1 - id];
        if (state.autoIntersection) state.intersection = partner.minimum;
        QLineSeries* line = crossing_[id];
        if (!line) continue;
        if (state.autoIntersection) {
            line->clear();
            line->setVisible(false);
        } else if (id == 0) {
            line->replace(QList<QPointF>{QPointF(axes_[0].minimum, state.intersection),
                                         QPointF(axes_[0].maximum, state.intersection)});
            line->setVisible(true);
        } else {
            line->replace(QList<QPointF>{QPointF(state.intersection, axes_[1].minimum),
                                         QPointF(state.intersection, axes_[1].maximum)});
            line->setVisible(true);
        }
    }
    chart_->update();
    // Updating the chart alone may not repaint the view, so the viewport is updated too.
    pltPlot_->viewport()->update();
}

void frmMain::ShowFormatAxis() {
    frmOptions options(this);
    options.Load();
    CenterForm(&options, this);
    options.exec();
}

void frmMain::onCopy() {
    // The chart's picture, and the data it shows as tab-separated text.
    auto* mime = new QMimeData();
    // The clipboard takes ownership of the mime data when it is set.
    mime->setImageData(pltPlot_->grab().toImage());
    QString text =
        axisX_->titleText() + QLatin1Char('\t') + axisY_->titleText() + QLatin1Char('\n');
    // Rows are written through PlainDecimal, so pasted numbers have no exponent. With only the
    // placeholder shown, plotted_ is empty and only the title row is copied.
    for (size_t i = 0; i < plotted_.x.size(); ++i)
        text += PlainDecimal(plotted_.x[i]) + QLatin1Char('\t') + PlainDecimal(plotted_.y[i]) +
                QLatin1Char('\n');
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void frmMain::onPlotMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint position) {
    // The click position is in view coordinates and must be mapped to the screen for popup.
    if (button == Qt::RightButton) mnuEdit_->popup(pltPlot_->mapToGlobal(position));
}

}  // namespace tessel
