// Crash injection over a container database: a scripted sequence of changes (SQL inserts with
// long memos, updates, deletes, an index build, a container file replaced, one removed) runs
// with the disk stopped after its N-th write, resize, sync or removal; then the container is
// reopened (rolling back what the journal holds) and checked against a model: the state after
// exactly the changes that completed, the container's and every table's own checks clean.
//
// Two ways of stopping: a killed process (every write before the stop is on disk) and a
// stopped machine (every write since its file's last sync is lost as well).
//
// Used by the test suite (a sample of crash points) and by bench/crash_recovery.cpp (all).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/change_journal.h"
#include "engine/container/container_check.h"
#include "engine/container/esfs_file.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/single_file_system.h"
#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"
#include "engine/table/field.h"
#include "engine/table/table_check.h"

namespace hv::crash {

// Stops the disk after `stop_at` changes to it (0: never; the operations are counted).
class TDiskStop {
 public:
  TDiskStop(int64_t stop_at, bool lose_unsynced) : stop_at_(stop_at), lose_(lose_unsynced) {
    SetDiskWriteHook([this](const TDiskWriteEvent& e) { return Allow(e); });
  }
  ~TDiskStop() { SetDiskWriteHook({}); }
  TDiskStop(const TDiskStop&) = delete;
  TDiskStop& operator=(const TDiskStop&) = delete;

  bool Stopped() const { return stopped_; }
  int64_t Operations() const { return count_; }

  // After the stop, for a stopped machine: every file loses what was written to it since its
  // last sync. The hook is removed.
  void Settle() {
    SetDiskWriteHook({});
    if (!lose_) return;
    for (auto& [path, undo] : undo_) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) continue;
      for (auto u = undo.rbegin(); u != undo.rend(); ++u) {
        if (!u->bytes.empty()) {
          [[maybe_unused]] const ssize_t put =
              ::pwrite(fd, u->bytes.data(), u->bytes.size(), static_cast<off_t>(u->offset));
        }
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(u->old_size));
      }
      ::close(fd);
    }
    undo_.clear();
  }

 private:
  struct TUndo {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;  // what the write covered, as far as the file reached
    int64_t old_size = 0;
  };

  bool Allow(const TDiskWriteEvent& e) {
    if (stopped_) return false;
    ++count_;
    if (stop_at_ > 0 && count_ >= stop_at_) {
      stopped_ = true;
      return false;
    }
    if (!lose_) return true;
    switch (e.kind) {
      case TDiskWriteEvent::kWrite:
      case TDiskWriteEvent::kResize: {
        TUndo u;
        u.old_size = ::lseek(e.fd, 0, SEEK_END);
        u.offset = e.offset;
        const int64_t reach = e.kind == TDiskWriteEvent::kWrite ? e.offset + e.length : u.old_size;
        const int64_t kept = std::max<int64_t>(0, std::min(reach, u.old_size) - e.offset);
        u.bytes.resize(static_cast<size_t>(kept));
        if (kept > 0) {
          const ssize_t got =
              ::pread(e.fd, u.bytes.data(), u.bytes.size(), static_cast<off_t>(e.offset));
          u.bytes.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
        undo_[e.path].push_back(std::move(u));
        break;
      }
      case TDiskWriteEvent::kSync:
        if (e.fd >= 0) undo_.erase(e.path);
        break;
      case TDiskWriteEvent::kRemove:
        undo_.erase(e.path);
        break;
    }
    return true;
  }

  int64_t stop_at_;
  bool lose_;
  int64_t count_ = 0;
  bool stopped_ = false;
  std::map<std::string, std::vector<TUndo>> undo_;
};

// What the database holds after some changes.
struct TModel {
  struct TRow {
    std::string name;
    std::string memo;
    int n = 0;
  };
  std::map<int, TRow> rows;                  // by ID
  std::map<std::string, std::string> files;  // container files beside the tables
  int next_id = 1;
};

// An open container database for the script.
class TDatabase {
 public:
  explicit TDatabase(const std::string& path) : path_(path) {
    bool read_only = false;
    store_ = TPFSManager::Instance().GetPFSHandle(path, "", dfmCompact, false, read_only,
                                                  kStoreKindContainer);
    if (store_ == nullptr) throw std::runtime_error("cannot open " + path);
    db_ = std::make_unique<TSimpleDatabaseStore>(path, store_);
  }
  ~TDatabase() {
    db_.reset();
    TPFSManager::Instance().ReleasePFSHandle(path_);
  }
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  TSimpleDatabaseStore& Store() { return *db_; }
  TAbstractPlainFileSystem* Files() { return store_; }
  TESingleFileSystem& Container() {
    return static_cast<TESFSPlainFileSystem*>(store_)->Container();
  }

 private:
  std::string path_;
  TAbstractPlainFileSystem* store_ = nullptr;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

// One change of the script: what it does to the database and to the model.
struct TStep {
  std::string name;
  std::function<void(TDatabase&)> run;
  std::function<void(TModel&)> apply;
};

inline std::string Memo(int seed, size_t length) {
  std::string text;
  text.reserve(length);
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  while (text.size() < length) {
    x = x * 1103515245u + 12345u;
    text += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 9 == 0) text += ' ';
  }
  text.resize(length);
  return text;
}

inline void Sql(TDatabase& db, const std::string& sql) {
  TStoreChange change(db.Files());
  ExecSQL(db.Store(), sql);
  change.Commit();
}

inline void PutFile(TDatabase& db, const std::string& path, const std::string& content) {
  TESingleFileSystem& fs = db.Container();
  fs.BeginChange();
  const int32_t h = fs.FileOpen(path, kOpenModeCreate);
  const bool written =
      h >= 0 && fs.FileWrite(h, std::span(reinterpret_cast<const uint8_t*>(content.data()),
                                          content.size())) == static_cast<int64_t>(content.size());
  if (h >= 0) fs.FileClose(h);
  const bool committed = fs.EndChange();
  if (!written || !committed) throw std::runtime_error("put " + path + " failed");
}

inline void RemoveFile(TDatabase& db, const std::string& path) {
  TESingleFileSystem& fs = db.Container();
  fs.BeginChange();
  const bool removed = fs.DeleteFile(path);
  const bool committed = fs.EndChange();
  if (!removed || !committed) throw std::runtime_error("rm " + path + " failed");
}

inline std::string Insert(TModel* m, int seed, size_t memo_length, int n) {
  const std::string name = "row" + std::to_string(seed);
  const std::string memo = Memo(seed, memo_length);
  if (m != nullptr) m->rows[m->next_id++] = {name, memo, n};
  return "insert into item (Name, Memo, N) values ('" + name + "', '" + memo + "', " +
         std::to_string(n) + ")";
}

// The database every run starts from, and the script. `scale` lengthens memos (more pages).
inline void BuildStart(const std::string& path, TModel& model) {
  if (!TPFSManager::Instance().CreateDatabase(path, "", dfmCompact, false))
    throw std::runtime_error("cannot create " + path);
  TDatabase db(path);
  Sql(db, "create table item (ID autoinc, Name string(40), Memo memo, N integer)");
  Sql(db, "create index ixName on item (Name)");
  for (int i = 0; i < 4; ++i) Sql(db, Insert(&model, 100 + i, 600 + 300 * i, i));
  model.files["notes/readme.txt"] = Memo(7, 5000);
  model.files["old.bin"] = Memo(8, 3000);
  for (const auto& [file, content] : model.files) {
    if (file.find('/') != std::string::npos)
      db.Container().Directory().ForceDirectories(file.substr(0, file.find('/')));
    PutFile(db, file, content);
  }
}

inline std::vector<TStep> Script(size_t scale) {
  std::vector<TStep> steps;
  auto sql_step = [&](std::string name, std::function<std::string(TModel*)> text) {
    steps.push_back(
        {name, [text](TDatabase& db) { Sql(db, text(nullptr)); }, [text](TModel& m) { text(&m); }});
  };
  sql_step("insert two rows with long memos", [scale](TModel* m) {
    const std::string first = Insert(m, 1, 1500 * scale, 10);  // IDs in this order
    return first + "; " + Insert(m, 2, 2200 * scale, 11);
  });
  sql_step("update a memo and a name", [scale](TModel* m) {
    if (m != nullptr) m->rows[2] = {"renamed", Memo(3, 1800 * scale), m->rows[2].n};
    return "update item set Name = 'renamed', Memo = '" + Memo(3, 1800 * scale) + "' where ID = 2";
  });
  sql_step("delete a row", [](TModel* m) {
    if (m != nullptr) m->rows.erase(1);
    return std::string("delete from item where ID = 1");
  });
  sql_step("build an index", [](TModel*) { return std::string("create index ixN on item (N)"); });
  steps.push_back(
      {"put over an existing file",
       [scale](TDatabase& db) { PutFile(db, "notes/readme.txt", Memo(9, 7000 * scale)); },
       [scale](TModel& m) { m.files["notes/readme.txt"] = Memo(9, 7000 * scale); }});
  steps.push_back({"rm a file", [](TDatabase& db) { RemoveFile(db, "old.bin"); },
                   [](TModel& m) { m.files.erase("old.bin"); }});
  sql_step("update every row", [](TModel* m) {
    if (m != nullptr)
      for (auto& [id, row] : m->rows) row.n += 100;
    return std::string("update item set N = N + 100");
  });
  sql_step("insert a row, delete two", [scale](TModel* m) {
    const std::string insert = Insert(m, 4, 2600 * scale, 5);
    if (m != nullptr) {
      m->rows.erase(3);
      m->rows.erase(5);
    }
    return insert + "; delete from item where ID = 3 or ID = 5";
  });
  return steps;
}

// What a reopened database holds, compared with `model`; each difference or check finding
// is one line.
inline std::vector<std::string> Verify(const std::string& path, const TModel& model) {
  std::vector<std::string> faults;
  TDatabase db(path);
  for (const std::string& v : CheckContainer(db.Container()).Violations)
    faults.push_back("container: " + v);
  {
    TDataManagerClientSettings client;
    client.read_only = true;
    TEasyDataManager* m = aaGetDataManager("item", &db.Store());
    if (m->ConnectDataset(client) != 0) {
      aaReleaseDataManager(m);
      faults.push_back("table item does not open");
      return faults;
    }
    for (const std::string& v : CheckTable(*m).Violations) faults.push_back("item: " + v);
    aaDisconnectDataset(m, client);
  }
  std::map<int, TModel::TRow> rows;
  {
    TEasyQuery q;
    q.SetDatabaseStore(&db.Store());
    q.SetSQLText("select ID, Name, Memo, N from item");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      rows[static_cast<int>(q.Fields(0).AsInteger())] = {
          q.Fields(1).AsString(), q.Fields(2).IsNull() ? "<NULL>" : q.Fields(2).AsString(),
          static_cast<int>(q.Fields(3).AsInteger())};
    }
    q.Close();
  }
  for (const auto& [id, row] : model.rows) {
    auto it = rows.find(id);
    if (it == rows.end()) {
      faults.push_back("row " + std::to_string(id) + " is missing");
    } else if (it->second.name != row.name || it->second.memo != row.memo ||
               it->second.n != row.n) {
      faults.push_back("row " + std::to_string(id) + " differs: " + it->second.name + "/" +
                       std::to_string(it->second.memo.size()) + "/" + std::to_string(it->second.n) +
                       " for " + row.name + "/" + std::to_string(row.memo.size()) + "/" +
                       std::to_string(row.n));
    }
  }
  for (const auto& [id, row] : rows)
    if (!model.rows.contains(id)) faults.push_back("row " + std::to_string(id) + " is extra");
  TESingleFileSystem& fs = db.Container();
  for (const std::string name : {"notes/readme.txt", "old.bin"}) {
    const auto expected = model.files.find(name);
    const int32_t h = fs.FileOpen(name, kFileModeRead);
    if (h < 0) {
      if (expected != model.files.end()) faults.push_back("file " + name + " is missing");
      continue;
    }
    std::string content(static_cast<size_t>(std::max<int64_t>(fs.FileSeek(h, 0, 2), 0)), '\0');
    fs.FileSeek(h, 0, 0);
    fs.FileRead(h, std::span(reinterpret_cast<uint8_t*>(content.data()), content.size()));
    fs.FileClose(h);
    if (expected == model.files.end())
      faults.push_back("file " + name + " is extra");
    else if (content != expected->second)
      faults.push_back("file " + name + " differs");
  }
  return faults;
}

struct TFigures {
  int64_t crash_points = 0;  // runs stopped at a write, resize, sync or removal
  int64_t rolled_back = 0;   // reopens that found a journal and rolled it back
  int64_t violations = 0;    // findings after reopening
  int64_t operations = 0;    // disk operations of the whole script
  std::vector<std::string> first_faults;
};

// Runs the script once per crash point `stride` apart (1: every one) in both stopping ways.
inline TFigures Sweep(const std::string& dir, size_t scale, int64_t stride, bool lose_unsynced) {
  TFigures figures;
  const std::string start = dir + "/start.edb";
  const std::string path = dir + "/run.edb";
  TModel start_model;
  BuildStart(start, start_model);
  const std::vector<TStep> steps = Script(scale);
  // Closes that cannot write after the stop report it; the stop is meant.
  SetDataManagerErrorHandler([](const std::string&) {});
  for (int64_t stop_at = 1;; stop_at += stride) {
    std::filesystem::copy_file(start, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(TChangeJournal::PathFor(path));
    TModel model = start_model;
    bool stopped = false;
    {
      TDiskStop stop(stop_at, lose_unsynced);
      try {
        TDatabase db(path);
        for (const TStep& step : steps) {
          step.run(db);
          if (stop.Stopped()) break;  // the change did not complete
          step.apply(model);
        }
      } catch (const std::exception&) {
        // The stop: whatever was running gave up.
      }
      stopped = stop.Stopped();
      figures.operations = std::max(figures.operations, stop.Operations());
      stop.Settle();
    }
    if (!stopped) break;
    ++figures.crash_points;
    if (std::filesystem::exists(TChangeJournal::PathFor(path))) ++figures.rolled_back;
    std::vector<std::string> faults;
    try {
      faults = Verify(path, model);
    } catch (const std::exception& e) {
      faults.push_back(std::string("reopening failed: ") + e.what());
    }
    figures.violations += static_cast<int64_t>(faults.size());
    for (const std::string& f : faults) {
      if (figures.first_faults.size() < 20)
        figures.first_faults.push_back("stop at " + std::to_string(stop_at) +
                                       (lose_unsynced ? " (machine)" : " (process)") + ": " + f);
    }
  }
  SetDataManagerErrorHandler(nullptr);
  return figures;
}

}  // namespace hv::crash
