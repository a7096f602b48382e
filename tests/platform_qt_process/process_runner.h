// Runs the helper executable as a second process of the program and collects what it prints.
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <string>

namespace zv::test {

struct HelperResult {
    int exitCode = -1;
    std::string output;  // trimmed
};

inline QStringList HelperArguments(const std::string& command, const std::filesystem::path& dir,
                                   const QStringList& rest = {}) {
    return QStringList{QString::fromStdString(command), QString::fromStdString(dir.string())} +
           rest;
}

// Starts the helper without waiting; the caller's event loop keeps running.
inline void StartHelper(QProcess& process, const QStringList& arguments) {
    process.start(QStringLiteral(ZV_PROCESS_HELPER), arguments);
}

// Runs the helper to its end. Blocks this process's event loop, so never use it against a
// server published by this process.
inline HelperResult RunHelper(const QStringList& arguments) {
    QProcess process;
    StartHelper(process, arguments);
    HelperResult result;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
        result.output = process.readAllStandardOutput().trimmed().toStdString();
    }
    return result;
}

}  // namespace zv::test
