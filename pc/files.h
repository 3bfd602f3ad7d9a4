// Files of the run time: typed and untyped files of fixed-size records, and text files.
//
// Names are DOS names (see pc/dos.h): they are mapped into the station folder. With I/O checking
// on (the default) a failing operation ends the program with the run time's error report; with
// it off the error is kept for IOResult and the operation does nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

void SetIoChecking(bool on);
bool IoChecking();
// The error code of the last failing operation since the last call (0: none); clears it.
int IOResult();
// Reports a failed operation on a DOS name: with checking on ends the program with the run
// time's error report, else keeps the code for IOResult.
void IoFailure(int code, std::string_view dos_name);
// Closes every file still open (the end of a program run).
void CloseAllFiles();
// How many times the program has written, created, truncated, renamed or erased a file or made
// a folder (attempts included); the headless front end ends a run that has gone quiet by it.
std::uint64_t FileChanges();
void NoteFileChange();

// A file of records of record_size bytes (1 for a byte file or an untyped file read in bytes).
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Assign(std::string_view dos_name);
  void Reset(unsigned record_size = 128);    // open an existing file for reading and writing
  void Rewrite(unsigned record_size = 128);  // create, or truncate an existing file
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Name() const { return name_; }

  // One record.
  void Read(void* record);
  void Write(const void* record);
  // count records; result (when given) receives how many were transferred; without result a
  // short transfer is a run-time error (100 on read, 101 on write).
  void BlockRead(void* buffer, unsigned count, unsigned* result = nullptr);
  void BlockWrite(const void* buffer, unsigned count, unsigned* result = nullptr);

  bool Eof();
  long FileSize();  // in records
  long FilePos();   // in records
  void Seek(long record);
  void Truncate();  // at the current position

  // The DOS date and time stamp of the open file (packed DOS format).
  std::uint32_t GetFTime();

 private:
  friend void CloseAllFiles();
  bool Usable();  // open, else reports 103

  std::string name_;
  std::FILE* handle_ = nullptr;
  unsigned record_size_ = 128;
  bool read_only_ = false;  // a read-only host file opened by Reset
};

// A text file of lines ended by CR LF (a lone LF also ends a line when reading).
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view dos_name);
  void Reset();    // read
  void Rewrite();  // create or replace, write
  void Append();   // write at the end
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // Reads one line into a text of at most max_length characters; the rest of the line is
  // dropped. At the end of the file gives the empty text.
  std::string ReadLn(unsigned max_length = 255);
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  bool Eof();

 private:
  friend void CloseAllFiles();
  bool Usable();  // open, else reports 103

  std::string name_;
  std::FILE* handle_ = nullptr;
  bool writing_ = false;
};

}  // namespace pc
