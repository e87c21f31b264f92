// The lines sent from the send-bytes line: the last 50 to browse with Up and
// Down, the last 20 of them kept in section "SENDHISTORY" of the settings file,
// one entry a line, oldest first (keys 1 to 20; only their order counts), each
// value exactly as written after "=" and in UTF-8, like the macros.
//
// Browsing works as in a shell: Older from the line being typed shows the
// newest line sent, Newer past the newest gives back what was being typed.
#pragma once

#include <QString>
#include <QStringList>

class TSendHistory {
 public:
  static constexpr int kBrowsed = 50;
  static constexpr int kSaved = 20;

  // Reads the lines kept; a missing file or section gives none.
  void Load(const char* path);
  // Writes the last kSaved lines as the whole section, every other line of
  // the file as it was. False, with the last-error code, when the file
  // refused. Nothing is written when no line was added since Load.
  bool Save(const char* path);

  // A line sent becomes the newest, unless it repeats the newest; blank lines
  // are not kept. Ends browsing.
  void Add(const QString& line);

  // The line to show instead of typed (the field's text now); false, typed
  // left as it is, at the oldest line or when there is none.
  bool Older(QString* typed);
  // Towards the newest, and past it back to what was being typed; false when
  // not browsing.
  bool Newer(QString* typed);

  const QStringList& Lines() const { return FLines; }

 private:
  QStringList FLines;     // oldest first
  int FAt = -1;           // the line shown, or -1 while typing
  QString FTyped;         // what was being typed when browsing began
  bool FChanged = false;  // since Load
};
