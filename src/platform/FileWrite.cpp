#include "platform/FileWrite.h"

#include <QSaveFile>

namespace platform {

bool ReplaceFileContents(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Unbuffered, so that a failed write shows in write()'s result; a buffered one would
    // only fail in the flush inside commit(), which does not report it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("%1 を作成できません: %2").arg(path, file.errorString());
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1 に書き込めません: %2").arg(path, file.errorString());
    file.cancelWriting();
    return false;
}

} // namespace platform
