// Small text and file helpers shared by the viewer's readers and forms.
#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The pieces of `line` between occurrences of `delimiter`, keeping only pieces
// that are neither empty nor the delimiter itself. An empty line gives no
// words at all; a line of delimiters only gives one empty word.
QStringList SplitWords(const QString& line, const QString& delimiter);

// The nr-th blank-separated word of `Inp` (1-based; nr of 1 or less gives the
// first word; past the last word gives ""). Trims `Inp` in place.
QString Phrase(QString& Inp, int nr);

// True only for an existing regular file that can be opened for reading
// (a directory is not a file). A trailing "\" is removed first. Never
// waits: a named pipe is opened without waiting for a writer. *kind, when
// given, says what a name that is there is when it is not a regular file
// (as ReadRegularFile does).
bool FileExists(const QString& strPathName, QString* kind = nullptr);

// The whole of a regular file. Anything else is refused before a byte is
// read (a named pipe would wait for a writer for ever): the name is opened
// without waiting and looked at through the descriptor that is then read.
// False when refused or unreadable; *kind then says what the name is when
// it is there but not a regular file ("a named pipe", "a device", "a
// socket", "a folder"), and is empty otherwise.
bool ReadRegularFile(const QString& path, QByteArray& bytes, QString* kind = nullptr);

// Lenient number reading for typed-in boxes: the leading decimal number of the
// text with "." as decimal point, blanks ignored; reading stops at the first
// character that cannot continue the number; no number reads as 0.
double Val(const QString& text);
// True when the text (blanks apart) is one finite number as Val reads it.
bool IsNumber(const QString& text);

// A number as plain decimal text (no exponent), shortest form up to 15
// significant digits.
QString PlainDecimal(double value);

// A line without the carriage return of a CR LF line end.
QString WithoutCarriageReturn(QString line);

}  // namespace tessel
