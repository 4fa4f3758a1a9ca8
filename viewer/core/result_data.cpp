/*
 * Reads a result file into a ResultData: three header lines (variable names, units, position
 * tokens), then free-format rows of numbers whose first column is time. Every failure goes through
 * Refuse, which clears the data and shows a warning box, so the caller never sees a half-filled
 * result. For time-series (.plt) files the position tokens are split into branch and position, and
 * branch names are read. The read is refused if the run-folder journal exists or if the file's
 * identity changed during the read, because the names and the curves could then come from two
 * different runs.
 */
#include "result_data.h"

#include "message_box.h"
#include "run_folder.h"
#include "text_utils.h"
#include "variable_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <optional>

namespace tessel {

// Resets every field except the unit system and the time-series flag, which describe how the file
// is viewed rather than what it holds.
void ResultData::Clear() {
    const int unitSys = UnitSys;
    const bool isPlt = IsPlt;
    *this = ResultData();
    UnitSys = unitSys;
    IsPlt = isPlt;
}

// Looks only at the last three characters, without regard to case, so both "run.plt" and "RUN.PLT"
// count as time series.
bool IsResultTimeSeries(const QString& fileName) {
    return fileName.right(3).toUpper() == QLatin1String("PLT");
}

namespace {

// Indexed by header line (0 to 2) to name that line in refusal messages.
const QString kLineWhat[3] = {QStringLiteral("variable names"), QStringLiteral("units"),
                              QStringLiteral("positions")};

// Returns false so a reader can write `return Refuse(...)` and leave in one step with the data
// already cleared.
bool Refuse(ResultData& data, const QString& text) {
    data.Clear();
    MsgBox(text, MB_ICONEXCLAMATION);
    return false;
}

QString AtLine(const QString& fileName, int line) {
    return fileName + QStringLiteral(": line ") + QString::number(line) + QStringLiteral(": ");
}

// from_chars does not accept a leading '+', so one is skipped. The whole token must be used, and
// infinities and NaN are rejected: "+1.5e3" gives 1500, while "1.5x" and "" give nothing.
std::optional<double> ParseNumber(QStringView token) {
    const QByteArray bytes = token.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Leading whole number of `text` (digits after an optional sign), if any.
std::optional<int> LeadingInteger(const QString& text) {
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    const int digitsStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
    if (i == digitsStart) return std::nullopt;
    bool ok = false;
    // A run of digits too long for an int makes toInt fail, and the result is then empty.
    const int value = text.left(i).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Branch and position of one position token, e.g. "12A/BR3": branch 3,
// position 12, label "A/BR3". A branch field "*" is an unknown branch.
bool ParsePositionToken(const QString& token, int& branch, int& position, QString& label) {
    const int br = token.indexOf(QLatin1String("BR"));
    const int slash = token.indexOf(QLatin1Char('/'));
    // The character just before the slash is taken as the label, and the digits before it as the
    // position. A slash at index 0 leaves no room for the label, so the token is rejected.
    if (br < 0 || slash < 1) return false;
    const QString afterBr = token.mid(br + 2);
    if (afterBr.startsWith(QLatin1Char('*'))) {
        branch = kUnknownBranch;
    } else {
        const std::optional<int> number = LeadingInteger(afterBr);
        if (!number) return false;
        branch = *number;
    }
    bool ok = false;
    // For "12A/BR3": slash is 3, so left(2) is "12" and mid(2) is "A/BR3". Only after the position
    // parses are the outputs written.
    const int pos = token.left(slash - 1).toInt(&ok);
    if (!ok) return false;
    position = pos;
    label = token.mid(slash - 1);
    return true;
}

// A run puts a scenario's result files in place one after the other, and
// keeps the record of that in its run folder until all have moved. While the
// record is there the files may be of two runs (a run stopped half-way
// leaves it for the program to complete): the set is not shown. The
// message, or empty when the set is whole.
QString InterruptedCommit(const QString& fileName) {
    const QFileInfo info(fileName);
    // The journal lives under the scenario's base path, and while it exists the set of files is
    // incomplete.
    if (!QFileInfo(run_folder::JournalOf(run_folder::BasePath(fileName))).exists())
        return QString();
    return QStringLiteral(
               "The results of the scenario \"%1\" (in %2) are being put in place by a run, or a "
               "run was stopped while it put them in place: the files beside the scenario may "
               "be of two runs, and %3 was not shown. Open the scenario in the program (or run "
               "it again), which completes them, then open the plot again.")
        .arg(info.completeBaseName(), QDir::toNativeSeparators(info.absolutePath()),
             QDir::toNativeSeparators(fileName));
}

// What tells one version of a file from another.
QString Identity(const QString& fileName) {
    const QFileInfo info(fileName);
    // A missing file gives -1 as its time, so it differs from any file that exists. A change in
    // time, size or creation time marks a different version.
    return QStringLiteral("%1 %2 %3")
        .arg(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1)
        .arg(info.size())
        .arg(info.birthTime().toMSecsSinceEpoch());
}

}  // namespace

bool ReadResultFile(ResultData& data, const QString& fileName, const QString& programDir) {
    // Set before Clear, which keeps it, so the flag survives the reset.
    data.IsPlt = IsResultTimeSeries(fileName);
    data.Clear();
    if (fileName.isEmpty()) {
        MsgBox(QStringLiteral("No file has been specified!"), MB_ICONEXCLAMATION);
        return false;
    }
    // Taken before the bytes are read, so that a run replacing the file during the read can be
    // detected afterwards.
    const QString before = Identity(fileName);
    QByteArray bytes;
    QString kind;
    // A non-empty kind means the path exists but is not a regular file.
    if (!ReadRegularFile(fileName, bytes, &kind)) {
        MsgBox(fileName + (kind.isEmpty() ? QStringLiteral(" has been moved or does not exist!")
                                          : QStringLiteral(" is ") + kind +
                                                QStringLiteral(", not a file; it was not read!")),
               MB_ICONEXCLAMATION);
        return false;
    }
    if (const QString mixed = InterruptedCommit(fileName); !mixed.isEmpty())
        return Refuse(data, mixed);
    const QString content = QString::fromUtf8(bytes);
    QStringList lines = content.split(QLatin1Char('\n'));
    // A final newline would otherwise leave an empty last element after the split.
    if (!content.isEmpty() && content.endsWith(QLatin1Char('\n'))) lines.removeLast();
    for (QString& line : lines) line = WithoutCarriageReturn(line);

    // The three header lines: names, units, position tokens. Only blanks
    // separate words there.
    QStringList header[3];
    for (int h = 0; h < 3; ++h) {
        const QString line = h < lines.size() ? lines.at(h) : QString();
        header[h] = SplitWords(line, QStringLiteral(" "));
        // Checked after the split so that a missing line (past the end) and a blank line get the
        // same refusal.
        if (line.trimmed().isEmpty())
            return Refuse(data, AtLine(fileName, h + 1) + QStringLiteral("the header line of ") +
                                    kLineWhat[h] + QStringLiteral(" is missing or empty!"));
        if (h == 0) {
            data.Vname = header[0];
            // Column 0 is time, so nCol counts only the variables.
            data.nCol = static_cast<int>(data.Vname.size()) - 1;
            data.Vshow.assign(data.nCol + 1, false);
            ReadVariableConversion(data, programDir);
        } else if (header[h].size() < data.nCol + 1) {
            return Refuse(data, AtLine(fileName, h + 1) + QStringLiteral("the header line holds ") +
                                    QString::number(header[h].size()) + QStringLiteral(" ") +
                                    kLineWhat[h] + QStringLiteral(" for ") +
                                    QString::number(data.nCol + 1) + QStringLiteral(" columns!"));
        }
    }
    data.Vunit = header[1];
    data.Vpos = header[2];
    for (QString& token : data.Vpos) token = token.trimmed();

    // Every per-column array has nCol+1 slots so that it can be indexed by the same column number
    // as Vname; slot 0 is the time column.
    data.BrNr.assign(data.nCol + 1, 0);
    data.PosNr.assign(data.nCol + 1, 0);
    data.PosLbl = QStringList(QList<QString>(data.nCol + 1));
    data.BrLabel = QStringList(QList<QString>(data.nCol + 1));
    if (data.IsPlt) {
        for (int k = 1; k <= data.nCol; ++k) {
            if (!ParsePositionToken(data.Vpos.at(k), data.BrNr[k], data.PosNr[k], data.PosLbl[k]))
                return Refuse(data, AtLine(fileName, 3) + QStringLiteral("the position token ") +
                                        data.Vpos.at(k) + QStringLiteral(" of column ") +
                                        QString::number(k) + QStringLiteral(" cannot be read!"));
        }
        ReadBranchNames(data, fileName);
        // A run that put its files in place meanwhile: the names may be the
        // new run's and the curves the previous one's.
        QString mixed = InterruptedCommit(fileName);
        if (mixed.isEmpty() && Identity(fileName) != before)
            mixed = fileName + QStringLiteral(
                                   " was replaced by a run while it was read. Open "
                                   "the plot again.");
        if (!mixed.isEmpty()) return Refuse(data, mixed);
    }

    const QString timeUnit = data.Vunit.at(0).trimmed().toUpper();
    // "H" means hours (3600 s per unit), "M" or "MIN" means minutes, and any other unit is taken
    // as seconds.
    const float timeFactor = timeUnit == QLatin1String("H") ? 3600.0f
                             : (timeUnit == QLatin1String("M") || timeUnit == QLatin1String("MIN"))
                                 ? 60.0f
                                 : 1.0f;

    // Rows: free-format numbers separated by blanks, commas or line ends, so a
    // row may span lines. A negative time restarts the table (warm-up rows).
    const int perRow = data.nCol + 1;
    std::vector<double> row(perRow);
    int filled = 0;
    int rowStartLine = 0;
    int k = 0;
    data.Ydata.assign(data.nCol + 1, {});
    QString rowTime;
    // False when the time, in seconds, is no finite number.
    auto storeRow = [&] {
        // The product can overflow to infinity even though the number itself was finite, e.g.
        // 1e305 hours.
        const double time = row[0] * static_cast<double>(timeFactor);
        if (!std::isfinite(time)) return false;
        // Storage grows only when k reaches its end; a restart reuses earlier slots.
        if (static_cast<int>(data.Tdata.size()) <= k) {
            data.Tdata.resize(k + 1);
            for (int c = 1; c <= data.nCol; ++c) data.Ydata[c].resize(k + 1);
        }
        data.Tdata[k] = time;
        for (int c = 1; c <= data.nCol; ++c) data.Ydata[c][k] = row[c];
        // A negative time is stored at k but k goes back to 0, so the next row overwrites it. For
        // times -2, -1, 0, 5, both warm-up rows land in slot 0 and end with k = 2.
        k = time >= 0 ? k + 1 : 0;
        return true;
    };
    for (int l = 3; l < lines.size(); ++l) {
        const QString& line = lines.at(l);
        int start = -1;
        for (int i = 0; i <= line.size(); ++i) {
            // The position one past the end acts as a separator so that the line's last token is
            // closed.
            const bool separator = i == line.size() || line[i] == QLatin1Char(' ') ||
                                   line[i] == QLatin1Char('\t') || line[i] == QLatin1Char(',') ||
                                   line[i] == QLatin1Char('\r');
            if (!separator) {
                if (start < 0) start = i;
                continue;
            }
            if (start < 0) continue;
            const QStringView token = QStringView(line).mid(start, i - start);
            start = -1;
            const std::optional<double> value = ParseNumber(token);
            if (!value)
                return Refuse(data, AtLine(fileName, l + 1) + token.toString() +
                                        QStringLiteral(" is not a number!"));
            // The first token of a row records its line and text, so messages about a row that
            // spans lines point at where it began.
            if (filled == 0) {
                rowStartLine = l + 1;
                rowTime = token.toString();
            }
            row[filled++] = *value;
            if (filled == perRow) {
                if (!storeRow())
                    return Refuse(data, AtLine(fileName, rowStartLine) +
                                            QStringLiteral("the time ") + rowTime +
                                            QStringLiteral(" ") + data.Vunit.at(0) +
                                            QStringLiteral(" is too large to be held in seconds!"));
                filled = 0;
            }
        }
    }
    // A run that wrote its header and no row leaves nothing to plot; an
    // empty chart would look like a result.
    if (filled == 0 && data.Tdata.empty())
        return Refuse(data, fileName + QStringLiteral(": the file holds its header but no rows of "
                                                      "results!"));
    // Trailing numbers that do not fill a whole row are refused rather than dropped.
    if (filled != 0)
        return Refuse(data, AtLine(fileName, rowStartLine) +
                                QStringLiteral("the last row ends after ") +
                                QString::number(filled) + QStringLiteral(" of ") +
                                QString::number(perRow) + QStringLiteral(" numbers!"));
    data.nRow = k;
    // Slots from before a restart remain past k. For times 0, 5, -1, 3, Tdata holds three slots
    // but k is 1, so only the row at time 3 is kept.
    data.Tdata.resize(k);
    for (int c = 1; c <= data.nCol; ++c) data.Ydata[c].resize(k);
    return true;
}

}  // namespace tessel
