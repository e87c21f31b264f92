// Made-up file trees for tests (a /dev and /sys, say) in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

// One entry of a tree under root: "path -> target" is a symbolic link,
// "path: text" a file holding text and a line end, a bare path an empty file
// (a device node stands for itself: only its name matters).
inline void MakeTreeEntry(const QString& root, const std::string& entry) {
  auto parentOf = [&](const std::string& path) {
    const QString full = root + "/" + QString::fromStdString(path);
    QDir().mkpath(QFileInfo(full).path());
    return full;
  };
  const auto arrow = entry.find(" -> ");
  const auto colon = entry.find(": ");
  if (arrow != std::string::npos) {
    const QString link = parentOf(entry.substr(0, arrow));
    ASSERT_TRUE(QFile::link(QString::fromStdString(entry.substr(arrow + 4)), link)) << entry;
    return;
  }
  const std::string path = colon != std::string::npos ? entry.substr(0, colon) : entry;
  QFile file(parentOf(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << entry;
  if (colon != std::string::npos) file.write((entry.substr(colon + 2) + "\n").c_str());
}
