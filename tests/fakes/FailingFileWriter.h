#pragma once
#include "platform/FileWriter.h"

#include <QFile>
#include <QtTest>

// Writes like a disk that fills up: at Write after half of the bytes, or at Flush.
class FailingFileWriter : public platform::FileWriter {
public:
    enum class Step { Write, Flush };
    explicit FailingFileWriter(Step step) : step_(step) {}

    bool Write(QFileDevice &file, const QByteArray &bytes, QString &reason) const override
    {
        if (step_ != Step::Write)
            return FileWriter::Write(file, bytes, reason);
        file.write(bytes.left(bytes.size() / 2));
        file.flush();
        reason = QStringLiteral("No space left on device");
        return false;
    }
    bool Flush(QFileDevice &file, QString &reason) const override
    {
        if (step_ != Step::Flush)
            return FileWriter::Flush(file, reason);
        reason = QStringLiteral("No space left on device");
        return false;
    }

private:
    Step step_;
};

// Column "step" of a data table: one row for each step that fails.
inline void addFailingStepRows()
{
    QTest::addColumn<int>("step");
    QTest::newRow("write") << int(FailingFileWriter::Step::Write);
    QTest::newRow("flush") << int(FailingFileWriter::Step::Flush);
}
