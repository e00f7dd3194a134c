// The folder a month's stages write into, behind one interface. The run hands the stages a
// staged folder: every file written and every rename is kept in memory, as the folder will look
// after the month, and the month's record puts them in place in one step at the end
// (history/month_record). A single stage run by a tool or a test can be handed the real folder,
// which writes at once, every call through the file layer.
#pragma once

#include <string>
#include <vector>

class month_files {
  public:
    month_files() = default;
    month_files(const month_files&) = delete;
    month_files& operator=(const month_files&) = delete;
    virtual ~month_files() = default;

    // Whether a text file may be opened at the name: not where a folder stands, not over a file
    // the game master made read-only, and one to append to (the duel log) only when it can be.
    virtual bool may_open(const std::string& path, bool append) = 0;
    // Puts the text of a file written from the start, or the tail of one appended to, in place;
    // true when it is there.
    virtual bool put(const std::string& path, std::string text, bool append) = 0;
    // True when the name is taken, also by a link that leads nowhere.
    virtual bool exists(const std::string& path) = 0;
    // Renames a file but never replaces one: fails when the target name is taken.
    virtual bool rename_no_replace(const std::string& from, const std::string& to) = 0;
    // Drops a file the run wrote and must not leave behind.
    virtual void discard(const std::string& path) = 0;
};

// A file of the staged month.
struct staged_file {
    std::string name;
    std::string content; // as written, with plain line feeds
    bool append = false; // the tail of a file that grows (the duel log)
};
struct staged_move {
    std::string from; // a file of the folder
    std::string to;   // its new name
};

// The month as it will leave the folder; nothing reaches the disk. Names are seen as they will
// be after the month: a file moved away is gone, a file written or moved to a name takes it.
class staged_folder final : public month_files {
  public:
    // set_aside: files of the folder the month takes out of the way (last year's archives),
    // gone from its view.
    explicit staged_folder(std::vector<std::string> set_aside = {});

    bool may_open(const std::string& path, bool append) override;
    bool put(const std::string& path, std::string text, bool append) override;
    bool exists(const std::string& path) override;
    bool rename_no_replace(const std::string& from, const std::string& to) override;
    void discard(const std::string& path) override;

    const std::vector<staged_file>& files() const { return files_; }
    const std::vector<staged_move>& moves() const { return moves_; }

  private:
    staged_file* named(const std::string& name, bool append);
    bool moved_away(const std::string& name) const;
    bool taken_after_month(const std::string& name);

    std::vector<staged_file> files_;
    std::vector<staged_move> moves_;
    std::vector<std::string> set_aside_;
};

// The folder itself: a file written from the start is written beside its name and renamed over
// it, so no half-written file ever stands at the name; a file appended to is opened for
// appending (created when missing).
class real_folder final : public month_files {
  public:
    bool may_open(const std::string& path, bool append) override;
    bool put(const std::string& path, std::string text, bool append) override;
    bool exists(const std::string& path) override;
    bool rename_no_replace(const std::string& from, const std::string& to) override;
    void discard(const std::string& path) override;
};

// A text file written from start (or appended to) in a month's folder. The text is gathered
// and put in place at the close; every write and the close are checked, so a full disk or a
// vanished folder is seen rather than leaving a truncated file.
class text_writer {
  public:
    text_writer() = default;
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;
    ~text_writer();

    bool open(month_files& folder, const std::string& path, bool append = false);
    bool is_open() const { return open_; }
    void write(const std::string& text);
    // Puts the file in place and closes; true when every write since open succeeded.
    bool close();
    bool failed() const { return failed_; }

  private:
    month_files* folder_ = nullptr;
    std::string path_;
    std::string buffer_;
    bool open_ = false;
    bool append_ = false;
    bool failed_ = false;
};
