/*
 * Completes the display data of a loaded result. ReadVariableConversion replaces column codes with
 * descriptions and show flags taken from a table in the program directory. ReadBranchNames labels
 * columns with names from a branch file stored beside the result. BuildVariableList turns the
 * shown columns into list entries that carry their column number. All three work on ResultData
 * arrays indexed from column 1 to nCol, and BuildVariableList uses the names, flags and labels
 * that the two readers store.
 */
#include "variable_list.h"

#include "message_box.h"
#include "text_utils.h"

#include <QDir>
#include <QFile>

namespace tessel {

namespace {

// The lines of a text file after its header line, without CR of CR LF ends.
QStringList LinesAfterHeader(const QString& path) {
    QByteArray bytes;
    // A missing, unreadable or non-regular file gives no lines, so the readers then find no
    // entries.
    if (!ReadRegularFile(path, bytes)) return {};
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty()) lines.removeFirst();
    for (QString& line : lines) line = WithoutCarriageReturn(line);
    return lines;
}

// The branch of a time-series column whose branch field is "*" (branches
// 10 and up), from the fixed order in which the library writes the curves
// (release.h). 0 when the column count fits no network, or for the leak's
// curves.
int BranchByOrder(int column, int nCol) {
    // The columns that exist with no branch at all are set aside. What remains must be even, two
    // columns per branch, so nCol = none + 2·b gives b branches to release_curve_branch.
    const int none = release_curve_count(0);
    if (nCol < release_curve_count(1) || (nCol - none) % 2 != 0) return 0;
    return release_curve_branch(column, (nCol - none) / 2);
}

}  // namespace

void ReadVariableConversion(ResultData& data, const QString& programDir) {
    const QString path =
        QDir(programDir).filePath(data.IsPlt ? kVariableConversionFile : kVariableConversionFileNf);
    if (!FileExists(path)) {
        MsgBox(QStringLiteral("Variable conversion file: ") + path + QStringLiteral(" not found!"),
               MB_ICONEXCLAMATION);
        return;
    }
    QStringList flags, codes, descriptions;
    // Tabs become spaces because Phrase splits on spaces only.
    for (QString line : LinesAfterHeader(path)) {
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Phrase trims line in place; repeating the trim on later calls changes nothing.
        flags.append(Phrase(line, 1));
        codes.append(Phrase(line, 2).trimmed());
        QStringList words;
        // The description is words 3 to 10, so a description of more than eight words is cut
        // short.
        for (int w = 3; w <= 10; ++w) {
            const QString word = Phrase(line, w);
            if (!word.isEmpty()) words.append(word);
        }
        descriptions.append(words.join(QLatin1Char(' ')));
    }
    for (int k = 1; k <= data.nCol; ++k) {
        // indexOf takes the first row with this code when codes repeat. A column whose code is not
        // in the table keeps its code and its show flag.
        const qsizetype match = codes.indexOf(data.Vname.at(k));
        if (match < 0) continue;
        data.Vname[k] = descriptions.at(match);
        // The flag is compared without regard to case; any value other than "yes" hides the
        // column.
        data.Vshow[k] = flags.at(match).toUpper() == QLatin1String("YES");
    }
}

QString BranchNameFile(const QString& resultFileName) {
    // The last three characters are swapped for "brn", so "run.plt" becomes "run.brn".
    return resultFileName.left(resultFileName.size() - 3) + QStringLiteral("brn");
}

void ReadBranchNames(ResultData& data, const QString& resultFileName) {
    const QString path = BranchNameFile(resultFileName);
    if (!FileExists(path)) {
        MsgBox(QStringLiteral("GUI branch identification file not found: ") + path +
                   QStringLiteral(" !"),
               MB_ICONINFORMATION);
        return;
    }
    struct Entry {
        int number;
        QString name;
    };
    std::vector<Entry> entries;
    for (const QString& line : LinesAfterHeader(path)) {
        // Lines past kMaxBranchEntries are ignored.
        if (static_cast<int>(entries.size()) == kMaxBranchEntries) break;
        // A whole number, one delimiter, then the name (the rest, trimmed).
        const QString text = line.trimmed();
        int i = 0;
        if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
        bool ok = false;
        // A line that does not start with a number makes toInt fail on the empty prefix, and the
        // line is skipped. For "12 Inlet pipe", the number is 12 and the name is "Inlet pipe",
        // because the single character after the digits is dropped.
        const int number = text.left(i).toInt(&ok);
        if (!ok) continue;
        entries.push_back(Entry{number, text.mid(i + 1).trimmed()});
    }
    // Outlet is the last entry numbered 0, or the first entry when none has the number 0.
    size_t outlet = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].number == 0) outlet = e;
    }
    for (int k = 1; k <= data.nCol; ++k) {
        int branch = data.BrNr[k];
        // For a "*" branch, leak columns are labelled directly. Other columns take their branch
        // from the curve order, and a result of 0 leaves the label unchanged.
        if (branch == kUnknownBranch) {
            if (k <= kLeakColumns) {
                data.BrLabel[k] = QStringLiteral("leak");
                continue;
            }
            branch = BranchByOrder(k, data.nCol);
            if (branch == 0) continue;
        }
        for (const Entry& entry : entries) {
            if (entry.number != branch) continue;
            // The first entry whose number matches decides the label. Position 1 gets the branch's
            // own name, and later positions get the outlet's name. A position below 1 keeps
            // searching for another entry with the same number.
            if (k <= kLeakColumns) {
                data.BrLabel[k] = QStringLiteral("leak");
            } else if (data.PosNr[k] == 1) {
                data.BrLabel[k] = entry.name;
            } else if (data.PosNr[k] > 1) {
                data.BrLabel[k] = entries[outlet].name;
            } else {
                continue;
            }
            break;
        }
    }
}

std::vector<VariableEntry> BuildVariableList(const ResultData& data) {
    std::vector<VariableEntry> list;
    for (int k = 1; k <= data.nCol; ++k) {
        // The bounds check guards a Vshow array shorter than nCol + 1.
        if (k >= static_cast<int>(data.Vshow.size()) || !data.Vshow[k]) continue;
        QString text = data.Vname.at(k);
        // Branch text is added only for time-series results, for example "Pressure at Inlet" or
        // "Pressure Branch: *".
        if (data.IsPlt) {
            const QString& label = data.BrLabel.at(k);
            if (!label.isEmpty()) {
                text += QStringLiteral(" at ") + label;
            } else {
                text += QStringLiteral(" Branch: ") + (data.BrNr[k] == kUnknownBranch
                                                           ? QStringLiteral("*")
                                                           : QString::number(data.BrNr[k]));
            }
        }
        // The column number travels with the text so that a list index can be mapped back to a
        // data column.
        list.push_back(VariableEntry{text, k});
    }
    return list;
}

}  // namespace tessel
