// The prefetch thread and the batches of found files and spent descriptors it trades with the
// reader.
#include "platform/dosfs/prefetch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <utility>

namespace zv::dosfs {
namespace {

// Handed over one by one, every file would cost both threads a lock and, across cores, the
// cache lines of the queue; in batches that cost is shared.
constexpr std::size_t kBatchSize = 32;

// The rest of the program keeps most of the process's descriptors.
std::size_t DepthWithinLimit(std::size_t depth) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        depth = std::min<std::size_t>(depth, limit.rlim_cur / 8);
    }
    return std::max<std::size_t>(depth, 1);
}

bool OutOfDescriptors(FsStatus status) {
    return status.osError == EMFILE || status.osError == ENFILE;
}

}  // namespace

PrefetchingFind::PrefetchingFind(Listing& listing, std::size_t depth)
    : listing_(listing), depth_(DepthWithinLimit(depth)), batchSize_(std::min(kBatchSize, depth_)) {
    closing_.reserve(depth_);
    done_.reserve(depth_);
    returned_.reserve(depth_);
    try {
        thread_ = std::thread(&PrefetchingFind::Produce, this);
    } catch (const std::system_error&) {
        // No thread to be had: Next() opens each file itself, as a plain listing would.
    }
}

PrefetchingFind::~PrefetchingFind() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    for (const std::vector<int>* fds : {&returned_, &done_}) {
        for (const int fd : *fds) {
            ::close(fd);
        }
    }
}

FsResult<FileHandle> PrefetchingFind::Open(const std::string& name) const {
    return FileHandle::OpenAt(listing_.DirectoryFd(), name.c_str(), listing_.fileSystem());
}

PrefetchingFind::Found PrefetchingFind::Fetch() {
    Found found;
    found.listing = atFirst_ ? FsStatus{} : listing_.Next();
    atFirst_ = false;
    if (found.listing.ok()) {
        found.name = listing_.Name();
        found.file = Open(found.name);
    }
    return found;
}

bool PrefetchingFind::IsLast(const Found& found) {
    return !found.listing.ok() || !found.file.ok();
}

void PrefetchingFind::Produce() {
    Batch batch;
    batch.reserve(batchSize_);
    for (;;) {
        // Publishing may close returned descriptors, so the bound is checked again after it.
        if (outstanding_ >= depth_ &&
            (!Publish(batch) || (outstanding_ >= depth_ && !WaitForReturned(false)))) {
            return;
        }
        Found found = Fetch();
        // The descriptors held ahead must never make a file fail that would open on its own.
        if (found.listing.ok() && OutOfDescriptors(found.file.status)) {
            if (!Publish(batch) || !WaitForReturned(true)) {
                return;
            }
            found.file = Open(found.name);
        }
        if (found.file.value.isOpen()) {
            ++outstanding_;
        }
        const bool last = IsLast(found);
        batch.push_back(std::move(found));
        if (last || batch.size() >= batchSize_) {
            if (!Publish(batch) || last) {
                return;
            }
        }
    }
}

bool PrefetchingFind::Publish(Batch& batch) {
    std::unique_lock lock(mutex_);
    if (stop_) {
        return false;  // the batch closes as the thread ends
    }
    if (!batch.empty()) {
        std::move(batch.begin(), batch.end(), std::back_inserter(queue_));
        batch.clear();
        ready_.notify_one();
    }
    CloseReturned(lock);
    return true;
}

bool PrefetchingFind::WaitForReturned(bool untilReaderHoldsNothing) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
        return stop_ || (untilReaderHoldsNothing ? queue_.empty() && readerWaiting_
                                                 : !returned_.empty() || closedByReader_ > 0);
    });
    if (stop_) {
        return false;
    }
    CloseReturned(lock);
    return true;
}

void PrefetchingFind::CloseReturned(std::unique_lock<std::mutex>& lock) {
    closing_.swap(returned_);
    outstanding_ -= std::exchange(closedByReader_, 0);
    lock.unlock();
    for (const int fd : closing_) {
        ::close(fd);
    }
    outstanding_ -= closing_.size();
    closing_.clear();
}

void PrefetchingFind::TakeBatch() {
    taken_.clear();
    nextTaken_ = 0;
    std::unique_lock lock(mutex_);
    returned_.insert(returned_.end(), done_.begin(), done_.end());
    done_.clear();
    closedByReader_ += std::exchange(closedHere_, 0);
    // Closing is the last system call of each file: the side that is ahead takes it on, which
    // shares it between the two.
    closeHere_ = queue_.empty();
    readerWaiting_ = true;
    room_.notify_one();
    ready_.wait(lock, [this] { return !queue_.empty(); });
    readerWaiting_ = false;
    taken_.swap(queue_);
}

FsStatus PrefetchingFind::Next() {
    if (finished_) {
        return last_;
    }
    if (!thread_.joinable()) {
        current_ = Found{};
        current_ = Fetch();
    } else {
        if (const int fd = current_.file.value.Release(); fd < 0) {
        } else if (closeHere_) {
            ::close(fd);
            ++closedHere_;
        } else {
            done_.push_back(fd);
        }
        if (nextTaken_ == taken_.size()) {
            TakeBatch();
        }
        current_ = std::move(taken_[nextTaken_++]);
    }
    finished_ = IsLast(current_);
    last_ = current_.listing.ok() ? current_.file.status : current_.listing;
    return current_.listing;
}

}  // namespace zv::dosfs
