/*
 * Runs a Python script on the workbook in a child process, blocks until it ends and parses its
 * standard output as JSON. Both readers share one runner and differ only in the argument they add.
 */
#include "testkit/WorkbookReader.h"

#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace {

// The first Python that imports openpyxl: Debian's own first (a Python of another install on
// the path may not see Debian's packages).
QString pythonWithOpenpyxl() {
    for (const QString& candidate :
         {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // A candidate that cannot be started makes waitForFinished return false, so the loop moves
        // on to the next.
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    throw std::runtime_error("no python3 with openpyxl (python3-openpyxl, scripts/deps.sh)");
}

nlohmann::json runWorkbookReader(const QString& path, const QStringList& extra) {
    // Static, so the probing runs once per process; if it throws, the next call probes again.
    static const QString python = pythonWithOpenpyxl();
    // The script is looked up beside this source file, so the source tree must be present at run
    // time.
    const QString script =
        QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/dump_workbook.py");
    QProcess reader;
    reader.start(python, QStringList{script, path} + extra);
    if (!reader.waitForFinished(600000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0)
        throw std::runtime_error("openpyxl could not read the workbook: " +
                                 reader.readAllStandardError().toStdString());
    return nlohmann::json::parse(reader.readAllStandardOutput().toStdString());
}

}  // namespace

nlohmann::json readWorkbookCells(const QString& path) {
    return runWorkbookReader(path, {});
}

nlohmann::json readWorkbookHeads(const QString& path) {
    return runWorkbookReader(path, {QStringLiteral("--heads")});
}
