/*
 * Text and file helpers used by the viewer's readers: splitting lines into words, picking one
 * blank-separated word, checking and reading files, reading numbers leniently, and writing doubles
 * without an exponent. FileExists and ReadRegularFile both open the name through
 * OpenWithoutWaiting and classify it with KindOf, so they describe a name in the same way. Val and
 * IsNumber both call ReadNumber, which returns a value and a flag. Val keeps only the value and
 * IsNumber keeps only the flag, so their results always agree.
 */
#include "text_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

QStringList SplitWords(const QString& line, const QString& delimiter) {
    QStringList words;
    if (line.isEmpty()) return words;
    const QStringList pieces = line.split(delimiter);
    for (const QString& piece : pieces) {
        if (!piece.isEmpty() && piece != delimiter) words.append(piece);
    }
    // A line made only of delimiters, such as ",," split on ",", yields only empty pieces, none of
    // which is kept. One empty word is added so that the list is never empty for a non-empty line.
    if (words.isEmpty()) words.append(QString());
    return words;
}

QString Phrase(QString& Inp, int nr) {
    // The caller's string is trimmed in place, so the caller sees this change after the call.
    Inp = Inp.trimmed();
    const QStringList words = Inp.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An nr of 0 or below counts as 1. For example, "  a  b " with nr 2 trims to "a  b" and splits
    // to [a, b] with empties skipped, giving "b"; nr 5 gives "".
    const int index = nr <= 1 ? 0 : nr - 1;
    return index < words.size() ? words.at(index) : QString();
}

namespace {

// The name opened for reading without waiting, and what it is; -1 when it
// cannot be opened.
int OpenWithoutWaiting(const QString& path, struct stat* st) {
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of blocking.
    // O_NOCTTY stops a terminal device from becoming the controlling terminal.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // fstat examines the object behind the descriptor just opened, so the kind reported is the
    // kind of the thing opened. On failure the descriptor is closed, so a caller owns a descriptor
    // only when the result is not negative.
    if (fd >= 0 && ::fstat(fd, st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISREG(mode)) return QString();
    // Whatever is not a FIFO, socket, folder or regular file, such as a character or block special
    // file, is reported as a device.
    return QStringLiteral("a device");
}

}  // namespace

bool FileExists(const QString& strPathName, QString* kind) {
    if (kind) kind->clear();
    QString path = strPathName;
    // Only one trailing backslash is dropped: "dir\" becomes "dir".
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    if (path.isEmpty()) return false;
    struct stat st {};
    const int fd = OpenWithoutWaiting(path, &st);
    if (fd < 0) return false;
    ::close(fd);
    if (kind) *kind = KindOf(st.st_mode);
    // A folder or pipe that opens still returns false, with *kind naming it; only a regular file
    // returns true.
    return S_ISREG(st.st_mode);
}

bool ReadRegularFile(const QString& path, QByteArray& bytes, QString* kind) {
    bytes.clear();
    if (kind) kind->clear();
    struct stat st {};
    const int fd = OpenWithoutWaiting(path, &st);
    if (fd < 0) return false;
    if (!S_ISREG(st.st_mode)) {
        if (kind) *kind = KindOf(st.st_mode);
        ::close(fd);
        return false;
    }
    QFile file;
    // With AutoCloseHandle, QFile closes fd when file goes out of scope. When QFile fails to open
    // it, the descriptor is closed by hand on the next lines.
    const bool read = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (read) bytes = file.readAll();
    if (!read) ::close(fd);
    // readAll cannot report a failed read by itself, so the device's error state decides the
    // result.
    return read && file.error() == QFileDevice::NoError;
}

namespace {

// The value of the leading number of text (see Val) and whether that number
// is all the text holds, blanks apart.
double ReadNumber(const QString& text, bool* whole) {
    // Blanks are removed anywhere in the text, not only at its ends, so "1 2" reads as 12.
    QString compact;
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            compact.append(c);
    }
    // Longest prefix of the form [sign] digits [. digits] [(e|d) [sign] digits].
    int i = 0;
    const int n = compact.size();
    // QChar::isDigit also accepts digits of other scripts; the check below 128 keeps only ASCII
    // 0–9.
    auto isDigit = [&](int k) {
        return k < n && compact.at(k).isDigit() && compact.at(k).unicode() < 128;
    };
    if (i < n && (compact.at(i) == QLatin1Char('+') || compact.at(i) == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && compact.at(i) == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    *whole = false;
    // With no mantissa digits, as in "-", "." or "e5", the value is 0 and the text is not whole.
    if (digits == 0) return 0.0;
    int end = i;
    // The exponent is taken only when at least one digit follows its letter and optional sign. For
    // "2e", end stays at 1, the value is 2, and whole is false.
    if (i < n && (compact.at(i).toLower() == QLatin1Char('e') ||
                  compact.at(i).toLower() == QLatin1Char('d'))) {
        int j = i + 1;
        if (j < n && (compact.at(j) == QLatin1Char('+') || compact.at(j) == QLatin1Char('-'))) ++j;
        if (isDigit(j)) {
            while (isDigit(j)) ++j;
            end = j;
        }
    }
    QString number = compact.left(end);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    // QLocale::c() fixes "." as the decimal point whatever the user's locale is.
    const double value = QLocale::c().toDouble(number, &ok);
    *whole = ok && std::isfinite(value) && end == n;
    return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace

double Val(const QString& text) {
    bool whole = false;
    return ReadNumber(text, &whole);
}

bool IsNumber(const QString& text) {
    bool whole = false;
    ReadNumber(text, &whole);
    return whole;
}

QString PlainDecimal(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // 'g' with 15 digits is tried first; it is kept only when it has no exponent.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('e'))) return text;
    const int exponent =
        value == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // The decimals keep 15 significant digits: 1.5e-7 has exponent -7 and so gets 21 decimals, and
    // after trimming this gives "0.00000015". The value 1e20 gets 0 decimals.
    const int decimals = std::max(0, 14 - exponent);
    text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// Every trailing CR is removed, so "abc\r\r" becomes "abc".
QString WithoutCarriageReturn(QString line) {
    while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line;
}

}  // namespace tessel
