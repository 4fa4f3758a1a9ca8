#include "result_files.h"

#include "message_ids.h"
#include "run_folder.h"
#include "string_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders whose lock this process holds, by absolute path.
std::mutex g_locksMutex;
std::set<QString> g_locks;

// The draft of the record of a commit, before it counts.
constexpr const char* JOURNAL_DRAFT = "journal.new";
// A journal's first line: the files go to the new run's (commit) or back to
// the previous ones (undo).
constexpr const char* FORWARD = "commit";
constexpr const char* BACKWARD = "undo";

std::atomic<CResultFiles::SyncEntry> g_syncEntry{nullptr};

int syncFd(int fd) {
    const CResultFiles::SyncEntry entry = g_syncEntry;
    return entry ? entry(fd) : ::fsync(fd);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString scenarioName(const QString& basePath) {
    const QFileInfo info(basePath);
    return QStringLiteral("\"%1\" (in %2)")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// "file: step failed: reason", as every file failure of a run is told.
QString failure(const QString& file, const char* step, const QString& reason) {
    return QStringLiteral("%1: %2 failed: %3")
        .arg(QDir::toNativeSeparators(file), QLatin1String(step), reason);
}

QString failure(const QString& file, const char* step, int error) {
    return failure(file, step, systemError(error));
}

// Why a file that was moved into place is not the one the run wrote.
QString replacedFile() {
    return QStringLiteral("the file the run wrote was replaced by another after it was flushed");
}

// Why a staged file is not moved: a link stands in its place.
QString linkInPlace() { return QStringLiteral("a link stands where the run wrote the file"); }

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closes a descriptor, keeping errno.
void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// Removes every entry of the open folder (the folder stays), a subfolder
// through a descriptor of its own: nothing is reached through a path that a
// rename could point elsewhere.
void clearFolder(int fd) {
    const int listing = ::dup(fd);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // The duplicate shares the position of an earlier listing.
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        clearFolder(sub);
        ::close(sub);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes bytes to a new file of the folder and flushes it to the disk;
// false with errno.
bool writeDurably(int dirFd, const char* name, const QByteArray& bytes, mode_t mode) {
    const int fd =
        ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (!writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())) || syncFd(fd) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    return ::close(fd) == 0;
}

// A copy of a plain file with its permissions, flushed to the disk; false
// with errno.
bool copyDurably(int fromDir, const char* from, int toDir, const char* to) {
    const int source = ::openat(fromDir, from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) return false;
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        closeKeepingErrno(source);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(source);
        errno = EINVAL;
        return false;
    }
    const int target =
        ::openat(toDir, to, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0) {
        closeKeepingErrno(source);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(target, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The umask does not cut the bits of a copy that is to stand for the
    // original.
    ok = ok && ::fchmod(target, info.st_mode & 07777) == 0 && syncFd(target) == 0;
    closeKeepingErrno(source);
    if (!ok) {
        closeKeepingErrno(target);
        return false;
    }
    return ::close(target) == 0;
}

// Opens and locks the run folder name in the scenario's folder, creating it
// for the owner alone: it holds the record that the next holder of the
// scenario acts on, so nobody else may write there, whatever the scenario's
// folder allows. -1 with errno set (EWOULDBLOCK: another run holds it), or
// -1 with refused saying why a folder that is there is not used (errno then
// EPERM). The descriptor is not inherited by programs started meanwhile (the
// plot viewer would keep the lock).
int lockFolder(int dirFd, const char* name, QString& refused) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST) return -1;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // the last holder just removed it
            if (errno == ELOOP || errno == ENOTDIR) {
                refused = QStringLiteral("it is not a folder but a link or a file");
                errno = EPERM;
            }
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            closeKeepingErrno(fd);
            return -1;
        }
        // A folder that its last holder removed after this open is no lock
        // any more: take the one that is there now.
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(held, now)) {
            if (held.st_uid != ::geteuid()) {
                ::close(fd);
                refused = QStringLiteral("it belongs to another user");
                errno = EPERM;
                return -1;
            }
            if ((held.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
                closeKeepingErrno(fd);
                return -1;
            }
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The path through which writers that take a path (the library) reach the
// locked folder: /proc/self/fd/N resolves through the descriptor itself, so
// a rename of the folder or a link put in its place cannot lead them
// elsewhere. Empty, with errno, where the system offers no such path.
QString descriptorPath(int fd) {
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat viaPath {
    }, held{};
    if (::stat(native(path).constData(), &viaPath) != 0) return QString();
    if (::fstat(fd, &held) != 0) return QString();
    if (!sameFile(viaPath, held)) {
        errno = ENOENT;
        return QString();
    }
    return path;
}

QByteArray keptName(const QByteArray& name) { return QByteArrayLiteral("previous.") + name; }

// The longest journal a commit writes: five lines of a few words and a name.
constexpr qint64 JOURNAL_LIMIT = 64 * 1024;

// A line of a journal as a message quotes it: its first 200 bytes, a control
// character (a NUL would end the message where it is shown) as "\xNN".
QString quotedLine(const QByteArray& line) {
    QByteArray shown;
    for (const char c : line.left(200)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            shown += QByteArray("\\x") + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return QString::fromUtf8(shown);
}

}  // namespace

// One file of a commit: the staged file replaces the previous one, or the
// previous one is removed. Kept: the previous file has a kept twin. The
// staged file as it was flushed (device and inode), which the rename must
// put in place.
struct CResultFiles::Move {
    bool replace = false;
    bool kept = false;
    QString name;
    dev_t device = 0;
    ino_t inode = 0;
};

const QStringList& CResultFiles::DischargeExtensions() {
    static const QStringList extensions{QStringLiteral(".plt"), QStringLiteral(".log"),
                                        QStringLiteral(".brn"), QStringLiteral(".dbs"),
                                        QStringLiteral(".dat")};
    return extensions;
}

const QStringList& CResultFiles::NearfieldExtensions() {
    static const QStringList extensions{QStringLiteral(".dbs"), QStringLiteral(".dat")};
    return extensions;
}

void CResultFiles::SetSyncEntry(SyncEntry entry) { g_syncEntry = entry; }

QString CResultFiles::FolderOf(const QString& basePath) { return run_folder::FolderOf(basePath); }

CResultFiles::CResultFiles(const QString& basePath, CResultFiles* outer)
    : m_basePath(basePath),
      m_folder(FolderOf(basePath)),
      m_folderName(native(QFileInfo(m_folder).fileName())),
      m_stagedBase(basePath) {
    if (outer && outer->m_locked && outer->m_basePath == basePath) {
        m_outer = outer;
        m_locked = true;
        m_stagedBase = outer->m_stagedBase;
        return;
    }
    const QString key = QFileInfo(m_folder).absoluteFilePath();
    std::lock_guard<std::mutex> guard(g_locksMutex);
    QString refused;
    const QString dir = QFileInfo(basePath).path();
    if (g_locks.count(key) != 0) {
        errno = EWOULDBLOCK;  // another holder of this process
    } else {
        m_dirFd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dirFd >= 0) m_runFd = lockFolder(m_dirFd, m_folderName.constData(), refused);
    }
    if (m_runFd < 0) {
        const int error = errno;
        if (m_dirFd >= 0) ::close(m_dirFd);
        m_dirFd = -1;
        m_busy = error == EWOULDBLOCK;
        if (!refused.isEmpty())
            Refuse(refused);
        else
            m_error = m_busy ? AfxLoadString(IDS_RESULTS_BUSY).arg(scenarioName(basePath))
                             : AfxLoadString(IDS_RESULTS_CANNOT_WRITE)
                                   .arg(scenarioName(basePath), failure(m_folder, "create", error));
        return;
    }
    g_locks.insert(key);
    m_locked = true;
    if (!Recover()) {
        // What the record needs stays in the folder for the next holder.
        Unlock();
        return;
    }
    clearFolder(m_runFd);  // left by a run that died
    const QString through = descriptorPath(m_runFd);
    if (through.isEmpty()) {
        m_error = AfxLoadString(IDS_RESULTS_CANNOT_WRITE)
                      .arg(scenarioName(basePath), failure(QStringLiteral("/proc/self/fd"),
                                                           "reaching the run folder "
                                                           "through its descriptor",
                                                           errno));
        if (InPlace()) ::unlinkat(m_dirFd, m_folderName.constData(), AT_REMOVEDIR);
        Unlock();
        return;
    }
    m_stagedBase = through + QLatin1Char('/') + QFileInfo(basePath).fileName();
}

CResultFiles::~CResultFiles() {
    if (!m_locked || m_outer) return;
    if (!m_keepFolder) {
        clearFolder(m_runFd);
        // Removed while still locked, so no other run takes this folder
        // between; a folder no longer in its place is left where it now is
        // (emptied: it is this run's own).
        if (InPlace()) ::unlinkat(m_dirFd, m_folderName.constData(), AT_REMOVEDIR);
    }
    std::lock_guard<std::mutex> guard(g_locksMutex);
    Unlock();
}

void CResultFiles::Unlock() {
    ::close(m_runFd);
    ::close(m_dirFd);
    m_runFd = m_dirFd = -1;
    g_locks.erase(QFileInfo(m_folder).absoluteFilePath());
    m_locked = false;
}

bool CResultFiles::InPlace() const {
    struct stat held {
    }, now{};
    return ::fstat(m_runFd, &held) == 0 &&
           ::fstatat(m_dirFd, m_folderName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(held, now);
}

int CResultFiles::FolderDescriptor() const {
    if (!m_locked) return -1;
    return m_outer ? m_outer->FolderDescriptor() : m_runFd;
}

QString CResultFiles::StagedPath(const QString& path) const {
    if (!m_locked || !path.startsWith(m_basePath)) return path;
    return m_stagedBase + path.mid(m_basePath.size());
}

QString CResultFiles::CurrentPath(const QString& path) const {
    const QString staged = StagedPath(path);
    return staged != path && QFileInfo::exists(staged) ? staged : path;
}

void CResultFiles::Fail(int id, const QString& file, const char* step, int error) {
    m_failure = failure(file, step, error);
    m_error = AfxLoadString(id).arg(scenarioName(m_basePath), m_failure);
}

void CResultFiles::Refuse(const QString& why) {
    m_error = AfxLoadString(IDS_RESULTS_FOLDER_REFUSED)
                  .arg(scenarioName(m_basePath), QDir::toNativeSeparators(m_folder), why);
}

// The previous file beside the scenario is kept in the folder before anything
// moves: a hard link, or a copy where the file system has none.
bool CResultFiles::Keep(const QString& name, const QString& target) {
    const QByteArray file = native(name);
    const QByteArray kept = keptName(file);
    ::unlinkat(m_runFd, kept.constData(), 0);
    if (::linkat(m_dirFd, file.constData(), m_runFd, kept.constData(), 0) == 0) return true;
    if (copyDurably(m_dirFd, file.constData(), m_runFd, kept.constData())) return true;
    Fail(IDS_RESULTS_NOT_PUT_IN_PLACE, target, "keeping a copy of the previous file", errno);
    return false;
}

bool CResultFiles::StageCopy(const QString& from, const QString& extension) {
    if (!m_locked) return false;
    const QString name = QFileInfo(m_basePath).fileName() + extension;
    const QFileInfo source(from);
    const int fromDir =
        ::open(native(source.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fromDir >= 0 && copyDurably(fromDir, native(source.fileName()).constData(),
                                                FolderDescriptor(), native(name).constData());
    const int error = errno;
    if (fromDir >= 0) ::close(fromDir);
    if (!ok) Fail(IDS_RESULTS_CANNOT_WRITE, from, "copying", error);
    return ok;
}

// Writes the record of the moves and flushes the folder that holds it. Fails
// Written when nothing replaced the record there was; Unflushed when the new
// record is in place but the folder could not be flushed.
CResultFiles::JournalState CResultFiles::WriteJournal(const char* direction,
                                                      const std::vector<Move>& moves) {
    QByteArray text = QByteArray(direction) + '\n';
    for (const Move& m : moves)
        text +=
            QByteArray(m.replace ? "R " : "D ") + (m.kept ? "1 " : "0 ") + native(m.name) + '\n';
    if (!writeDurably(m_runFd, JOURNAL_DRAFT, text, 0600) ||
        ::renameat(m_runFd, JOURNAL_DRAFT, m_runFd, run_folder::JOURNAL) != 0) {
        Fail(IDS_RESULTS_NOT_PUT_IN_PLACE, run_folder::JournalOf(m_basePath),
             "recording the commit", errno);
        return JournalState::NotWritten;
    }
    if (syncFd(m_runFd) != 0) {
        Fail(IDS_RESULTS_NOT_PUT_IN_PLACE, m_folder, "flushing the record of the commit", errno);
        return JournalState::Unflushed;
    }
    return JournalState::Written;
}

// Puts every previous file back and removes the new ones that had none;
// false with why when one could not be put back.
bool CResultFiles::Undo(const std::vector<Move>& moves, QString& why) {
    const QString dir = QFileInfo(m_basePath).path() + QLatin1Char('/');
    bool ok = true;
    for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
        const QByteArray target = native(m->name);
        if (m->kept) {
            if (::renameat(m_runFd, keptName(target).constData(), m_dirFd, target.constData()) !=
                    0 &&
                errno != ENOENT) {
                if (ok) why = failure(dir + m->name, "putting the previous file back", errno);
                ok = false;
            }
        } else if (m->replace && ::unlinkat(m_dirFd, target.constData(), 0) != 0 &&
                   errno != ENOENT) {
            if (ok) why = failure(dir + m->name, "removing the new file", errno);
            ok = false;
        }
    }
    if (ok && syncFd(m_dirFd) != 0) {
        why = failure(dir, "flushing the folder", errno);
        ok = false;
    }
    return ok;
}

bool CResultFiles::Commit(const QStringList& extensions) {
    if (!m_locked) return false;
    if (m_outer) return true;  // the outer holder moves the files of every stage
    const QString dir = QFileInfo(m_basePath).path() + QLatin1Char('/');
    const QString fileName = QFileInfo(m_basePath).fileName();
    // The files the run wrote are in the folder it locked; a folder under its
    // name that is not that one (renamed, or a link put in its place) is not
    // the record's place, and another folder is never acted on.
    if (!InPlace()) {
        m_error = AfxLoadString(IDS_RESULTS_FOLDER_REPLACED)
                      .arg(scenarioName(m_basePath), QDir::toNativeSeparators(m_folder));
        return false;
    }
    std::vector<Move> moves;
    for (const QString& extension : extensions) {
        Move m;
        m.name = fileName + extension;
        const QString target = dir + m.name;
        const QByteArray file = native(m.name);
        // The staged file itself, never what a link in its place points at.
        const int staged =
            ::openat(m_runFd, file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (staged < 0 && errno != ENOENT) {
            m_failure = errno == ELOOP
                            ? failure(target, "putting the new file in place", linkInPlace())
                            : failure(target, "reading the new file", errno);
            m_error = AfxLoadString(IDS_RESULTS_NOT_PUT_IN_PLACE)
                          .arg(scenarioName(m_basePath), m_failure);
            return false;
        }
        struct stat previous {};
        m.replace = staged >= 0;
        const bool had = ::fstatat(m_dirFd, file.constData(), &previous, AT_SYMLINK_NOFOLLOW) == 0;
        if (!m.replace && !had) continue;
        if (m.replace) {
            struct stat info {};
            ::fstat(staged, &info);
            m.device = info.st_dev;
            m.inode = info.st_ino;
            // On the disk before the record that moves it: after a power cut
            // the new name never points at a file that was still in the cache.
            const bool flushed = !S_ISREG(info.st_mode) || syncFd(staged) == 0;
            closeKeepingErrno(staged);
            if (!flushed) {
                Fail(IDS_RESULTS_NOT_PUT_IN_PLACE, target, "flushing the new file", errno);
                return false;
            }
        }
        // Anything but a file in the way would only be found at its rename.
        if (had && S_ISDIR(previous.st_mode)) {
            Fail(IDS_RESULTS_NOT_PUT_IN_PLACE, target, "replacing the previous file", EISDIR);
            return false;
        }
        if (had && !Keep(m.name, target)) return false;
        m.kept = had;
        moves.push_back(m);
    }
    if (moves.empty()) return true;
    // Nothing has moved: a record that is there unflushed goes with the
    // folder's other files.
    if (WriteJournal(FORWARD, moves) != JournalState::Written) return false;

    for (size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const QByteArray file = native(m.name);
        bool moved = false, swapped = false;
        if (m.replace) {
            moved = ::renameat(m_runFd, file.constData(), m_dirFd, file.constData()) == 0;
            struct stat now {};
            swapped =
                moved && (::fstatat(m_dirFd, file.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                          now.st_dev != m.device || now.st_ino != m.inode);
        } else {
            moved = ::unlinkat(m_dirFd, file.constData(), 0) == 0 || errno == ENOENT;
        }
        if (moved && !swapped) continue;
        const QString why =
            swapped
                ? failure(dir + m.name, "putting the new file in place", replacedFile())
                : failure(dir + m.name,
                          m.replace ? "putting the new file in place" : "removing the older file",
                          errno);
        // From here a kill must lead back to the previous files, not on; a
        // swapped file that moved goes back out with the others.
        const std::vector<Move> done(moves.begin(),
                                     moves.begin() + static_cast<qsizetype>(swapped ? i + 1 : i));
        if (WriteJournal(BACKWARD, done) == JournalState::NotWritten) {
            // Without the undo record nothing is put back: the commit's own
            // record stays, with every kept copy, and the next holder
            // finishes the commit (a put-back half done could be led on by
            // nobody).
            const QString recordWhy = m_failure;
            m_keepFolder = true;
            m_error = AfxLoadString(IDS_RESULTS_LEFT_TO_COMPLETE)
                          .arg(scenarioName(m_basePath), why, recordWhy,
                               QDir::toNativeSeparators(m_folder));
            return false;
        }
        QString undoWhy;
        if (Undo(done, undoWhy)) {
            ::unlinkat(m_runFd, run_folder::JOURNAL, 0);
            m_error =
                AfxLoadString(IDS_RESULTS_NOT_PUT_IN_PLACE).arg(scenarioName(m_basePath), why);
        } else {
            m_keepFolder = true;
            m_error = AfxLoadString(IDS_RESULTS_MIXED)
                          .arg(scenarioName(m_basePath), why, undoWhy,
                               QDir::toNativeSeparators(m_folder));
        }
        return false;
    }
    // The record goes only once the renames are on the disk; until then the
    // next holder does them again.
    if (syncFd(m_dirFd) != 0) {
        const int error = errno;
        m_keepFolder = true;
        m_error = AfxLoadString(IDS_RESULTS_NOT_FLUSHED)
                      .arg(scenarioName(m_basePath), failure(dir, "flushing the folder", error),
                           QDir::toNativeSeparators(m_folder));
        return false;
    }
    ::unlinkat(m_runFd, run_folder::JOURNAL, 0);
    for (const Move& m : moves) ::unlinkat(m_runFd, keptName(native(m.name)).constData(), 0);
    return true;
}

// The moves of a journal, when it holds exactly what a commit of this
// scenario writes: "commit" or "undo", then one line "R 0 NAME", "R 1 NAME"
// or "D 1 NAME" per result file of the scenario, each at most once. Anything
// else (a name with a folder in it, another file, a line of another form) is
// not acted on: empty with why.
bool CResultFiles::ReadJournal(const QByteArray& text, bool& backward, std::vector<Move>& moves,
                               QString& why) const {
    if (!text.endsWith('\n')) {
        why = QStringLiteral("its record of an interrupted commit is cut short");
        return false;
    }
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    if (lines[0] != FORWARD && lines[0] != BACKWARD) {
        why = QStringLiteral("its record of an interrupted commit does not begin as a commit's");
        return false;
    }
    backward = lines[0] == BACKWARD;
    const QString fileName = QFileInfo(m_basePath).fileName();
    QStringList own;
    for (const QString& extension : DischargeExtensions()) own << fileName + extension;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray kind = line.left(4);
        const QString name = QFile::decodeName(line.mid(4));
        const QString quoted = QStringLiteral("line %1 (\"%2\")").arg(i + 1).arg(quotedLine(line));
        if (kind != "R 0 " && kind != "R 1 " && kind != "D 1 ") {
            why = QStringLiteral(
                      "%1 of its record of an interrupted commit is not of a commit's "
                      "form")
                      .arg(quoted);
            return false;
        }
        if (!own.contains(name)) {
            why = QStringLiteral(
                      "%1 of its record of an interrupted commit names a file that is "
                      "not one of the scenario's results")
                      .arg(quoted);
            return false;
        }
        for (const Move& m : moves) {
            if (m.name == name) {
                why = QStringLiteral(
                          "%1 of its record of an interrupted commit names a file "
                          "twice")
                          .arg(quoted);
                return false;
            }
        }
        Move m;
        m.replace = kind[0] == 'R';
        m.kept = kind[2] == '1';
        m.name = name;
        moves.push_back(m);
    }
    if (moves.empty()) {
        why = QStringLiteral("its record of an interrupted commit names no file");
        return false;
    }
    return true;
}

// Completes what a journal left by a killed holder records: the rest of its
// moves, or the rest of its put-back. False, with Error(), when that failed
// or the journal is not one a commit of this scenario wrote (nothing is then
// touched).
bool CResultFiles::Recover() {
    const QString journal = run_folder::JournalOf(m_basePath);
    const auto unreadable = [&](int error) {
        m_error = AfxLoadString(IDS_RESULTS_INTERRUPTED)
                      .arg(scenarioName(m_basePath), failure(journal, "reading", error),
                           QDir::toNativeSeparators(m_folder));
        return false;
    };
    struct stat info {};
    if (::fstatat(m_runFd, run_folder::JOURNAL, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || unreadable(errno);  // ENOENT: no commit under way
    if (!S_ISREG(info.st_mode)) {
        Refuse(QStringLiteral("its record of an interrupted commit is not a plain file"));
        return false;
    }
    if (info.st_size > JOURNAL_LIMIT) {
        Refuse(
            QStringLiteral("its record of an interrupted commit is larger than any commit "
                           "writes"));
        return false;
    }
    const int fd =
        ::openat(m_runFd, run_folder::JOURNAL, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    QByteArray text(JOURNAL_LIMIT + 1, '\0');
    qsizetype size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, static_cast<size_t>(text.size() - size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            closeKeepingErrno(fd);
            return unreadable(errno);
        }
        if (n == 0) break;
        size += n;
    }
    ::close(fd);
    text.truncate(size);
    bool backward = false;
    std::vector<Move> moves;
    QString why;
    if (!ReadJournal(text, backward, moves, why)) {
        Refuse(why);
        return false;
    }
    // What the moves would put beside the scenario is one of the folder's
    // own plain files, never a link to somewhere else.
    for (Move& m : moves) {
        const QByteArray file = native(m.name);
        for (const QByteArray& source : {file, keptName(file)}) {
            struct stat entry {};
            if (::fstatat(m_runFd, source.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(entry.st_mode)) {
                Refuse(QStringLiteral("%1 is not a plain file")
                           .arg(QDir::toNativeSeparators(m_folder + QLatin1Char('/') +
                                                         QFile::decodeName(source))));
                return false;
            }
            if (source == file) {
                m.device = entry.st_dev;
                m.inode = entry.st_ino;
            }
        }
    }
    const QString dir = QFileInfo(m_basePath).path() + QLatin1Char('/');
    bool ok = true;
    if (backward) {
        ok = Undo(moves, why);
    } else {
        for (const Move& m : moves) {
            const QByteArray file = native(m.name);
            if (m.replace) {
                // Already moved when the staged file is gone.
                if (::renameat(m_runFd, file.constData(), m_dirFd, file.constData()) != 0) {
                    if (errno == ENOENT) continue;
                    why = failure(dir + m.name, "putting the new file in place", errno);
                    ok = false;
                    break;
                }
                struct stat now {};
                if (::fstatat(m_dirFd, file.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                    now.st_dev != m.device || now.st_ino != m.inode) {
                    why = failure(dir + m.name, "putting the new file in place", replacedFile());
                    ok = false;
                    break;
                }
            } else if (::unlinkat(m_dirFd, file.constData(), 0) != 0 && errno != ENOENT) {
                why = failure(dir + m.name, "removing the older file", errno);
                ok = false;
                break;
            }
        }
        if (ok && syncFd(m_dirFd) != 0) {
            why = failure(dir, "flushing the folder", errno);
            ok = false;
        }
    }
    if (!ok) {
        m_error = AfxLoadString(IDS_RESULTS_INTERRUPTED)
                      .arg(scenarioName(m_basePath), why, QDir::toNativeSeparators(m_folder));
        return false;
    }
    ::unlinkat(m_runFd, run_folder::JOURNAL, 0);
    return true;
}

QString CResultFiles::CompleteInterruptedCommit(const QString& basePath) {
    struct stat info {};
    if (::lstat(native(run_folder::JournalOf(basePath)).constData(), &info) != 0) return QString();
    const CResultFiles files(basePath);
    return files.IsBusy() ? QString() : files.Error();
}

void CResultFiles::Discard() {
    if (m_locked && !m_outer && !m_keepFolder) clearFolder(m_runFd);
}

// ------------------------------------------------------------ StagedFile

namespace {
// Written in pieces of this size; the rest waits for Finish.
constexpr size_t STAGED_PIECE = 64 * 1024;
}  // namespace

StagedFile::StagedFile(const CResultFiles* files, const QString& path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    if (!files || !files->IsLocked()) {
        m_fd = ::open(native(path).constData(), flags, 0666);
        return;
    }
    // The staged twin's name in the locked folder.
    const QString name = QFileInfo(files->StagedPath(path)).fileName();
    m_fd = ::openat(files->FolderDescriptor(), native(name).constData(), flags, 0666);
}

StagedFile::~StagedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool StagedFile::Drain() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const bool ok = writeAll(m_fd, m_held.data(), m_held.size());
    m_held.clear();
    return ok;
}

bool StagedFile::Write(const char* data, size_t size) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    m_held.append(data, size);
    return m_held.size() < STAGED_PIECE || Drain();
}

bool StagedFile::Finish(const char** step) {
    *step = "write";
    if (!Drain()) return false;
    *step = "flushing to the disk";
    if (syncFd(m_fd) != 0) return false;
    *step = "close";
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}
