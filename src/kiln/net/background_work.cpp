#include "kiln/net/background_work.h"

#include <exception>

#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/platform/task_runner.h"

namespace kiln {
namespace {

// One piece in flight, from the moment it is handed to the runner until the runner lets go of
// it: having run, or dropped unrun at its shutdown. Either way the loop stops waiting for it
// and the owner learns it has ended, after its result (if any) was posted.
class Ticket {
 public:
  Ticket(RunLoop& loop, std::shared_ptr<BackgroundWork::Pieces> pieces)
      : loop_(loop), pieces_(std::move(pieces)) {
    std::lock_guard lock(pieces_->mutex);
    ++pieces_->inFlight;
    loop_.beginExternalWork();
  }
  ~Ticket() {
    loop_.endExternalWork();
    std::lock_guard lock(pieces_->mutex);
    --pieces_->inFlight;
    pieces_->ended.notify_all();
  }
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;

  RunLoop& loop() { return loop_; }
  const std::shared_ptr<BackgroundWork::Pieces>& pieces() { return pieces_; }

 private:
  RunLoop& loop_;
  std::shared_ptr<BackgroundWork::Pieces> pieces_;
};

// On the worker: the job, its messages posted to the loop, and what it throws turned into a
// result that reports it there.
std::function<void()> runJob(const BackgroundJob& job, RunLoop& loop) {
  LogToLoop logs(loop);
  try {
    return job();
  } catch (...) {
    return [error = std::current_exception()] { std::rethrow_exception(error); };
  }
}

}  // namespace

BackgroundWork::BackgroundWork(RunLoop& loop, TaskRunner& runner)
    : loop_(loop), runner_(runner), pieces_(std::make_shared<Pieces>()) {}

BackgroundWork::~BackgroundWork() {
  pieces_->closed = true;
  std::map<std::uint64_t, std::function<void()>> stops;
  {
    std::lock_guard lock(pieces_->mutex);
    stops.swap(pieces_->stops);
  }
  // Outside the lock: a stop lets go of its job's ticket, which takes it.
  for (auto& [number, stop] : stops)
    if (stop) stop();
  std::unique_lock lock(pieces_->mutex);
  pieces_->ended.wait(lock, [this] { return pieces_->inFlight == 0; });
}

void BackgroundWork::run(BackgroundJob job) {
  auto ticket = std::make_shared<Ticket>(loop_, pieces_);
  runner_.run([ticket, job = std::move(job)] {
    std::function<void()> deliver = runJob(job, ticket->loop());
    if (!deliver) return;
    ticket->loop().post([pieces = ticket->pieces(), deliver = std::move(deliver)] {
      if (!pieces->closed) deliver();
    });
  });
}

}  // namespace kiln

namespace kiln {

void BackgroundWork::start(StartedJob job) {
  auto ticket = std::make_shared<Ticket>(loop_, pieces_);
  std::uint64_t number = 0;
  {
    std::lock_guard lock(pieces_->mutex);
    number = ++pieces_->lastStarted;
    pieces_->stops.emplace(number, nullptr);  // finishing takes it out, at once or later
  }
  // The ticket lives as long as the job holds `finish`: until it has finished, or was stopped.
  auto finish = [ticket = std::move(ticket), number](std::function<void()> deliver) {
    const std::shared_ptr<Pieces>& pieces = ticket->pieces();
    {
      std::lock_guard lock(pieces->mutex);
      pieces->stops.erase(number);
    }
    if (!deliver) return;
    ticket->loop().post([pieces, deliver = std::move(deliver)] {
      if (!pieces->closed) deliver();
    });
  };
  std::function<void()> stop = job(std::move(finish));
  std::lock_guard lock(pieces_->mutex);
  if (auto it = pieces_->stops.find(number); it != pieces_->stops.end()) {
    if (stop)
      it->second = std::move(stop);
    else
      pieces_->stops.erase(it);  // nothing to stop it with: it ends by itself
  }
}

}  // namespace kiln
