#pragma once
// Places a save or an append is tried against: a character device and a named pipe, each
// also behind a symbolic link, a folder that may not be written holding a file that may,
// and a full file system. Each is made in a temporary folder of its own; a link points only
// to a node in that folder.
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

enum class SaveTarget { CharDevice, Pipe, LinkToCharDevice, LinkToPipe, FolderNotWritable, FullDisk };

// Column "target" of a data table: one row for each node that is no file (a device, a pipe,
// a link to either).
inline void addNoFileTargetRows()
{
    QTest::addColumn<int>("target");
    QTest::newRow("character device") << int(SaveTarget::CharDevice);
    QTest::newRow("named pipe") << int(SaveTarget::Pipe);
    QTest::newRow("link to a character device") << int(SaveTarget::LinkToCharDevice);
    QTest::newRow("link to a named pipe") << int(SaveTarget::LinkToPipe);
}

// The same, with a row for each of the other places too.
inline void addSaveTargetRows()
{
    addNoFileTargetRows();
    QTest::newRow("folder not writable, file writable") << int(SaveTarget::FolderNotWritable);
    QTest::newRow("full disk") << int(SaveTarget::FullDisk);
}

// Records every open of a node (a device, a pipe, a file; through a link, its target) from
// construction on. The kernel queues the event within the open, so Opened() holds as soon as
// the call that opened it has returned.
class NodeOpens {
public:
    explicit NodeOpens(const QString &path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    ~NodeOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NodeOpens(const NodeOpens &) = delete;
    NodeOpens &operator=(const NodeOpens &) = delete;

    bool Watching() const { return watching_; }
    bool Opened()
    {
        alignas(struct inotify_event) char events[4096];
        while (::read(fd_, events, sizeof events) > 0)
            opened_ = true;
        return opened_;
    }

private:
    int fd_;
    bool watching_ = false;
    bool opened_ = false;
};

// A 64 KiB file system in memory on a temporary folder, gone at the end (mounting needs root).
class SmallTmpfs {
public:
    SmallTmpfs()
        : point_(QFile::encodeName(folder_.path())),
          mounted_(::mount("tmpfs", point_.constData(), "tmpfs", 0, "size=64k") == 0)
    {
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            ::umount2(point_.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool Mounted() const { return mounted_; }
    QString Path() const { return folder_.path(); }
    QString FilePath(const QString &name) const { return folder_.filePath(name); }
    // Fills it with a file of whole pages, leaving room bytes (whole pages) free.
    bool Fill(qint64 room = 0)
    {
        QFile filler(FilePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        while (filler.write(QByteArray(4096, 'x')) > 0) {
        }
        return filler.resize(filler.size() - room);
    }

private:
    QTemporaryDir folder_;
    QByteArray point_;
    bool mounted_;
};

class SaveTargetFolder {
public:
    explicit SaveTargetFolder(SaveTarget target) : target_(target)
    {
        if (IsFull())
            disk_.emplace();
        path_ = disk_ ? disk_->Path() : top_.filePath(QStringLiteral("place"));
        QDir().mkpath(path_);
    }
    ~SaveTargetFolder()
    {
        Release();
        if (reader_ >= 0)
            ::close(reader_);
    }
    SaveTargetFolder(const SaveTargetFolder &) = delete;
    SaveTargetFolder &operator=(const SaveTargetFolder &) = delete;

    QString Path() const { return path_; }
    QString FilePath(const QString &name) const { return path_ + QLatin1Char('/') + name; }

    // Makes the place as name: a device or pipe node (or a link to one), or a file holding
    // content. Returns why it cannot be made here (the test then skips), else an empty text.
    // From here on every open of a device or pipe node is recorded.
    QString Make(const QString &name, const QByteArray &content)
    {
        name_ = name;
        switch (target_) {
        case SaveTarget::CharDevice:
            return watched(makeNode(name, S_IFCHR));
        case SaveTarget::Pipe:
            return watched(makeNode(name, S_IFIFO));
        case SaveTarget::LinkToCharDevice:
        case SaveTarget::LinkToPipe: {
            const QString why = makeNode(kNode, target_ == SaveTarget::LinkToPipe ? S_IFIFO : S_IFCHR);
            if (why.isEmpty() && !QFile::link(kNode, FilePath(name)))
                return QStringLiteral("no symbolic link can be made here");
            return watched(why);
        }
        case SaveTarget::FullDisk:
            if (!disk_->Mounted())
                return QStringLiteral("no small file system can be mounted here (needs root)");
            break;
        case SaveTarget::FolderNotWritable:
            break;
        }
        writeFile(FilePath(name), content);
        QFile::setPermissions(FilePath(name), QFileDevice::Permissions(0x6666));
        return readFile(FilePath(name)) == content ? QString() : QStringLiteral("the file could not be written");
    }

    // A device or pipe: the save or append must be refused, leaving it as it is.
    bool IsNoFile() const { return !MustWrite() && !IsFull(); }
    // A full disk: the save or append must fail, leaving the file as it was.
    bool IsFull() const { return target_ == SaveTarget::FullDisk; }
    // A file in a folder that may not be written: the save or append must write it.
    bool MustWrite() const { return target_ == SaveTarget::FolderNotWritable; }
    // What the message of a refused or failed save says.
    QString Reason() const
    {
        return IsFull() ? QString::fromLocal8Bit(std::strerror(ENOSPC)) : QStringLiteral("通常のファイルではありません");
    }

    // From here until Release, the folder may not be written (for root, whose file accesses
    // are then checked as another user's) or the disk is full.
    void Restrict()
    {
        if (target_ == SaveTarget::FolderNotWritable && !restricted_) {
            QFile::setPermissions(top_.path(), QFileDevice::Permissions(0x7755));
            QFile::setPermissions(path_, QFileDevice::Permissions(0x5555));
            if (::geteuid() == 0)
                ::setfsuid(kOtherUser);
        } else if (IsFull()) {
            disk_->Fill();
        }
        restricted_ = wasRestricted_ = true;
        entries_ = entries();
    }
    void Release()
    {
        if (target_ == SaveTarget::FolderNotWritable && restricted_) {
            if (::geteuid() == 0)
                ::setfsuid(0);
            QFile::setPermissions(path_, QFileDevice::Permissions(0x7755));
        }
        restricted_ = false;
    }
    // Runs act with the place restricted and returns what it returns.
    template <typename Act>
    auto Restricted(Act act)
    {
        Restrict();
        const auto release = qScopeGuard([this] { Release(); });
        return act();
    }

    // How the place differs from what Make (and Restrict) left: another kind of node, a
    // link that leads elsewhere, the device or pipe opened, bytes written into the pipe,
    // names added to or taken from the folder. Empty when it is as it was.
    QString Changed()
    {
        if (entries() != entries_)
            return QStringLiteral("folder holds %1, was %2").arg(entries().join(' '), entries_.join(' '));
        if (!IsNoFile())
            return {};
        const bool link = target_ == SaveTarget::LinkToCharDevice || target_ == SaveTarget::LinkToPipe;
        if (link && QFile::symLinkTarget(FilePath(name_)) != FilePath(kNode))
            return QStringLiteral("the link leads to %1").arg(QFile::symLinkTarget(FilePath(name_)));
        struct stat st {};
        if (::lstat(QFile::encodeName(FilePath(link ? kNode : name_)).constData(), &st) != 0)
            return QStringLiteral("the node is gone");
        const bool pipe = target_ == SaveTarget::Pipe || target_ == SaveTarget::LinkToPipe;
        if (pipe ? !S_ISFIFO(st.st_mode) : !S_ISCHR(st.st_mode))
            return QStringLiteral("the node is now of mode %1").arg(st.st_mode, 0, 8);
        if (!opens_->Watching())
            return QStringLiteral("the node cannot be watched for opens");
        if (opens_->Opened())
            return QStringLiteral("the node was opened");
        char byte = 0;
        if (pipe && ::read(reader_, &byte, 1) > 0)
            return QStringLiteral("bytes were written into the pipe");
        return {};
    }

    // Whether a save or append of name that reported error (empty: none) went as it must on
    // this place: a device or pipe refused and left as it is, a full disk failed with the
    // file holding old, a file in a folder that may not be written written (the caller
    // checks what it holds). Returns what went wrong, else an empty text.
    QString Outcome(const QString &name, const QString &error, const QByteArray &old)
    {
        const QString path = FilePath(name);
        if (!wasRestricted_)
            return QStringLiteral("the place was never restricted");
        if (!MustWrite()) {
            if (!error.contains(Reason()) || !error.contains(path))
                return QStringLiteral("the message does not name %1 and \"%2\": %3").arg(path, Reason(), error);
            if (IsFull() && readFile(path) != old)
                return QStringLiteral("the file changed: %1").arg(QString::fromLatin1(readFile(path).toHex(' ')));
        } else if (!error.isEmpty()) {
            return QStringLiteral("it failed: %1").arg(error);
        }
        return Changed();
    }

private:
    static constexpr uid_t kOtherUser = 65534;
    static inline const QString kNode = QStringLiteral("node");

    QString makeNode(const QString &name, mode_t kind)
    {
        const QByteArray path = QFile::encodeName(FilePath(name));
        if (kind == S_IFCHR) {
            if (::geteuid() != 0)
                return QStringLiteral("making a device node needs root");
            // The numbers of the null device, made in the test's own folder.
            if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return QStringLiteral("no device node can be made here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        if (::mkfifo(path.constData(), 0666) != 0)
            return QStringLiteral("no named pipe can be made here");
        // A reader holds the pipe open, so that a writer would not wait but leave its bytes.
        reader_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return reader_ >= 0 ? QString() : QStringLiteral("the named pipe cannot be opened");
    }

    // Watches the node made (why: why it could not be) for opens from here on.
    QString watched(const QString &why)
    {
        if (why.isEmpty())
            opens_.emplace(FilePath(name_));
        return why;
    }

    QStringList entries() const
    {
        return QDir(path_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    SaveTarget target_;
    QTemporaryDir top_;
    std::optional<SmallTmpfs> disk_; // the full disk's
    QString path_;
    QString name_;
    int reader_ = -1;
    std::optional<NodeOpens> opens_;
    bool restricted_ = false;
    bool wasRestricted_ = false;
    QStringList entries_;
};

// What a save or append reported: the message it told (empty: none) and whether it says it
// saved.
struct SaveReport {
    SaveReport(const QString &told) : told(told), saved(told.isEmpty()) {} // saved when it told nothing
    SaveReport(bool saved, const QString &told) : told(told), saved(saved) {}
    QString told;
    bool saved;
};

// One save or append tried on each kind of place.
struct SaveTrial {
    QString name;   // of the file in the place
    QByteArray old; // what it holds before
    // Saves or appends the file at path, with the place restricted around the write (see
    // SaveTargetFolder::Restricted).
    std::function<SaveReport(SaveTargetFolder &place, const QString &path)> act;
    // Whether a file that must be written holds the right bytes afterwards.
    std::function<bool(const QByteArray &bytes)> written;
};

// How trial went on target: why the place cannot be made here (skip), or what went wrong
// (wrong; both empty when it went as it must: see SaveTargetFolder::Outcome).
struct TrialVerdict {
    QString skip;
    QString wrong;
};
inline TrialVerdict TrySave(SaveTarget target, const SaveTrial &trial)
{
    SaveTargetFolder place{target};
    if (const QString why = place.Make(trial.name, trial.old); !why.isEmpty())
        return {why, {}};
    const QString path = place.FilePath(trial.name);
    const SaveReport report = trial.act(place, path);
    if (report.saved != report.told.isEmpty())
        return {{}, QStringLiteral("it says saved %1 and tells \"%2\"").arg(report.saved).arg(report.told)};
    if (const QString wrong = place.Outcome(trial.name, report.told, trial.old); !wrong.isEmpty())
        return {{}, wrong};
    if (place.MustWrite() && !trial.written(readFile(path)))
        return {{}, QStringLiteral("the file holds %1").arg(QString::fromLatin1(readFile(path).toHex(' ')))};
    return {};
}

// In a test function with a column "target": tries trial on the row's place, skipping where
// the place cannot be made.
#define VERIFY_SAVE_ON_PLACE(trial)                                                                                 \
    do {                                                                                                           \
        QFETCH(int, target);                                                                                       \
        const TrialVerdict verdict_ = TrySave(SaveTarget(target), trial);                                          \
        if (!verdict_.skip.isEmpty())                                                                              \
            QSKIP(qPrintable(verdict_.skip));                                                                      \
        QVERIFY2(verdict_.wrong.isEmpty(), qPrintable(verdict_.wrong));                                            \
    } while (false)
