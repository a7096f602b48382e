// Opening the found files of a listing ahead of their reader, on a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dosfs/file_handle.h"
#include "platform/dosfs/find.h"
#include "platform/dosfs/fs_result.h"

namespace zv::dosfs {

// The thread only lists, opens read-only, reads each file's status and closes what the reader is
// done with, none of which changes a file; everything that does is left to the reader, which
// takes the files in listing order. The thread stops at the first file that fails to open and at
// the listing's end or error.
class PrefetchingFind {
  public:
    static constexpr std::size_t kDefaultDepth = 128;

    // Takes over listing, which must be on its first match, until destroyed. At most depth
    // descriptors, and no more than an eighth of the process's limit, are open at any time.
    explicit PrefetchingFind(Listing& listing, std::size_t depth = kDefaultDepth);
    // Stops the thread and closes every descriptor it opened.
    ~PrefetchingFind();
    PrefetchingFind(const PrefetchingFind&) = delete;
    PrefetchingFind& operator=(const PrefetchingFind&) = delete;

    // Success with the next match in Name() and its opening in File(), the first call giving the
    // listing's first match; else the listing's end or error. Once a file has failed to open or
    // the listing has ended, every later call repeats that failure.
    FsStatus Next();
    const std::string& Name() const { return current_.name; }
    FsResult<FileHandle>& File() { return current_.file; }

  private:
    struct Found {
        std::string name;
        FsResult<FileHandle> file;
        FsStatus listing;  // not ok: the listing ended here, no name
    };
    using Batch = std::vector<Found>;

    // The thread's side.
    void Produce();
    Found Fetch();
    FsResult<FileHandle> Open(const std::string& name) const;
    bool Publish(Batch& batch);
    bool WaitForReturned(bool untilReaderHoldsNothing);
    void CloseReturned(std::unique_lock<std::mutex>& lock);
    // The reader's side.
    void TakeBatch();
    static bool IsLast(const Found& found);

    Listing& listing_;
    const std::size_t depth_;
    const std::size_t batchSize_;

    // Only the thread's (or, without a thread, the reader's).
    bool atFirst_ = true;          // the listing is on a match not yet fetched
    std::size_t outstanding_ = 0;  // descriptors opened and not yet closed
    std::vector<int> closing_;

    // Only the reader's.
    Batch taken_;
    std::size_t nextTaken_ = 0;
    std::vector<int> done_;  // for the thread to close
    bool closeHere_ = false;
    std::size_t closedHere_ = 0;
    Found current_;
    bool finished_ = false;
    FsStatus last_;  // repeated once finished

    std::mutex mutex_;
    std::condition_variable ready_;  // for the reader: found files to take
    std::condition_variable room_;   // for the thread: descriptors returned, or stop
    Batch queue_;
    std::vector<int> returned_;
    std::size_t closedByReader_ = 0;
    bool readerWaiting_ = false;  // holding no descriptor
    bool stop_ = false;
    std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace zv::dosfs
