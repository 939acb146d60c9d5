#include "kiln/net/background_work.h"

#include "kiln/core/run_loop.h"

namespace kiln {

BackgroundWork::BackgroundWork(RunLoop& loop)
    : loop_(loop), alive_(std::make_shared<BackgroundWork*>(this)) {}

BackgroundWork::~BackgroundWork() {
  alive_.reset();
  std::lock_guard lock(mutex_);
  for (auto& worker : workers_) worker.thread.join();
}

void BackgroundWork::run(BackgroundJob job) {
  std::weak_ptr<BackgroundWork*> alive = alive_;
  RunLoop& loop = loop_;
  loop.beginExternalWork();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([alive, &loop, job = std::move(job), finished] {
    std::function<void()> deliver = job();
    loop.post([alive, deliver = std::move(deliver)] {
      if (alive.lock() && deliver) deliver();
    });
    loop.endExternalWork();
    finished->store(true);
  });
  std::lock_guard lock(mutex_);
  joinFinished();
  workers_.push_back({std::move(worker), std::move(finished)});
}

// Threads whose work is over are not kept: a long run makes many requests.
void BackgroundWork::joinFinished() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.finished->load()) return false;
    w.thread.join();
    return true;
  });
}

}  // namespace kiln
