// The engine lock: two threads on two datasets over one table (one writing, one reading)
// see only whole records and whole operations, and end with the writer's rows.
#include "engine/table/engine_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <map>
#include <random>
#include <thread>

#include "easy_table_fixture.h"
#include "engine/container/locale_text.h"

namespace hv::testing {
namespace {

// Every row keeps art == decimal text of wieoft; Titel is "T" + a number.
void WriteRow(TDataSet& t, int value, int titel) {
  t.FieldByName("Titel").SetAsString("T" + std::to_string(titel));
  t.FieldByName("art").SetAsString(std::to_string(value));
  t.FieldByName("wieoft").SetAsInteger(value);
}

TEST_F(EasyTableTest, WriterAndReaderThreadsOnOneTableSeeWholeRecords) {
  TEasyTable& writer = Cheat();
  TEasyTable& reader = Table("cheat");
  reader.SetIndexFieldNames("Titel");
  reader.Open();

  std::map<int, int> model;  // ID -> wieoft, kept by the writer
  std::atomic<bool> writing{true};
  std::exception_ptr writer_error, reader_error;
  std::atomic<int> reader_faults{0};
  std::atomic<int> reader_passes{0};

  std::thread write_thread([&] {
    try {
      std::mt19937 random(7);
      for (int step = 0; step < 1500; ++step) {
        const int value = static_cast<int>(random() % 100000);
        const unsigned action = random() % 10;
        if (action < 5 || writer.RecordCount() < 3) {
          writer.Append();
          WriteRow(writer, value, static_cast<int>(random() % 50));
          writer.Post();
          model[writer.FieldByName("ID").AsInteger()] = value;
        } else if (action < 8) {
          writer.SetRecNo(1 + static_cast<int>(random() % writer.RecordCount()));
          writer.Edit();
          WriteRow(writer, value, static_cast<int>(random() % 50));
          writer.Post();
          model[writer.FieldByName("ID").AsInteger()] = value;
        } else {
          writer.SetRecNo(1 + static_cast<int>(random() % writer.RecordCount()));
          model.erase(writer.FieldByName("ID").AsInteger());
          writer.Delete();
        }
      }
    } catch (...) {
      writer_error = std::current_exception();
    }
    writing = false;
  });

  std::thread read_thread([&] {
    try {
      auto whole = [&](int wieoft, const std::string& art) {
        if (art != std::to_string(wieoft)) ++reader_faults;
      };
      int passes = 0;
      while (writing) {
        // Operation by operation: each record read is one whole record.
        for (reader.First(); !reader.Eof(); reader.Next()) {
          whole(reader.FieldByName("wieoft").AsInteger(), reader.FieldByName("art").AsString());
        }
        // A span held as one: the list does not change under the scan.
        if (++passes % 8 == 0) {
          TEngineLock hold;
          const int count = reader.RecordCount();
          int seen = 0;
          std::vector<TETblValue> row;
          for (int pos = 0; pos < count; ++pos, ++seen) {
            reader.GetRowValues(pos, row);
            whole(row[3].AsInteger(), row[2].ToString());
            if (pos > 0 &&
                AnsiCompareStr(reader.ReadRow(pos - 1, 1).ToString(), row[1].ToString()) > 0) {
              ++reader_faults;  // out of Titel order
            }
          }
          if (seen != reader.RecordCount()) ++reader_faults;
        }
        ++reader_passes;
      }
    } catch (...) {
      reader_error = std::current_exception();
    }
  });

  write_thread.join();
  read_thread.join();
  if (writer_error) std::rethrow_exception(writer_error);
  if (reader_error) std::rethrow_exception(reader_error);
  EXPECT_EQ(reader_faults, 0);
  EXPECT_GT(reader_passes, 0);

  // After the writer, the reader shows exactly the writer's rows.
  reader.Refresh();
  ASSERT_EQ(reader.RecordCount(), static_cast<int>(model.size()));
  std::map<int, int> seen;
  for (reader.First(); !reader.Eof(); reader.Next())
    seen[reader.FieldByName("ID").AsInteger()] = reader.FieldByName("wieoft").AsInteger();
  EXPECT_EQ(seen, model);
}

TEST(EngineLockTest, IsReentrantAndExcludesOtherThreads) {
  std::atomic<bool> inside{false};
  std::atomic<bool> overlap{false};
  auto worker = [&] {
    for (int i = 0; i < 300; ++i) {
      TEngineLock outer;
      TEngineLock inner;  // the same thread enters again
      if (inside.exchange(true)) overlap = true;
      std::this_thread::yield();
      inside = false;
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  EXPECT_FALSE(overlap);
  // The session lock is the same lock: held by a session here, it keeps another thread out.
  std::atomic<bool> entered{false};
  std::thread other;
  {
    TEasySessionLock session(TEasySession::Default());
    other = std::thread([&] {
      TEngineLock hold;
      entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  }
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace hv::testing
