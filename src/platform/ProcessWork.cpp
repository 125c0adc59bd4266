#include "ProcessWork.h"

#include "PlatformLog.h"
#include "UniqueFd.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {
// Reads at most this often; a look in between repeats the last verdict.
constexpr std::chrono::milliseconds kReadEvery{50};
// Less than this is no progress: a thread that wakes a few times a second
// to look around (the helper's own guard) takes this long to spend it.
constexpr int64_t kProgressTicks = 2;
// The longest wait between two looks for the processes a child started.
constexpr std::chrono::milliseconds kLongestDescendantsWait{1000};

// What one entry of the process tree tells: its parent, and the processor
// time it spent, with that of the children it waited for, in clock ticks.
struct StatEntry {
    int64_t parent = 0;
    int64_t ticks = 0;
    int64_t childTicks = 0;
};

std::optional<StatEntry> readStat(const std::string& path)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    char buffer[1024];
    ssize_t size = 0;
    do
        size = ::read(fd.get(), buffer, sizeof buffer - 1);
    while (size < 0 && errno == EINTR);
    if (size <= 0)
        return std::nullopt;
    // The name, in parentheses, may hold anything; the fields after it start
    // with the third: parent is the 4th, user and system time the 14th and
    // 15th, those of waited-for children the 16th and 17th.
    const std::string_view line(buffer, std::size_t(size));
    const std::size_t after = line.rfind(')');
    if (after == std::string_view::npos)
        return std::nullopt;
    std::vector<int64_t> fields;
    std::size_t at = after + 1;
    for (int field = 3; field <= 17 && at < line.size(); ++field) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        int64_t value = 0;
        // The state (3rd) is a letter: kept as 0.
        std::from_chars(line.data() + at, line.data() + end, value);
        fields.push_back(value);
        at = end;
    }
    if (fields.size() < 15)
        return std::nullopt;
    return StatEntry{fields[1], fields[11] + fields[12], fields[13] + fields[14]};
}

// The names in a folder that are numbers (process or thread ids).
std::vector<int64_t> numberedEntries(const std::string& folder)
{
    std::vector<int64_t> numbers;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return numbers;
    while (const dirent* entry = ::readdir(dir.get())) {
        int64_t number = 0;
        const std::string_view name(entry->d_name);
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size() && number > 0)
            numbers.push_back(number);
    }
    return numbers;
}

void logUnmeasurableOnce(const QString& procRoot, pid_t pid)
{
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        std::lock_guard lock(mutex);
        if (logged.contains(procRoot))
            return;
        logged.insert(procRoot);
    }
    qCWarning(platformLog).noquote()
        << QStringLiteral("The threads of process %1 cannot be read under %2: the processor time of helper "
                          "programs is not counted, and their limits run on the wall clock instead.")
               .arg(pid)
               .arg(procRoot);
}
} // namespace

const char* limitName(LimitReached limit)
{
    switch (limit) {
    case LimitReached::None:
        return "none";
    case LimitReached::Wall:
        return "wall";
    case LimitReached::ThreadTime:
        return "thread time";
    case LimitReached::Stalled:
        return "stalled";
    case LimitReached::WallInsteadOfWork:
        return "wall instead of work";
    }
    return "?";
}

ProcessWork::ProcessWork(pid_t pid, WorkLimits limits, QString procRoot)
    : pid_(pid), limits_(limits), procRoot_(std::move(procRoot)), start_(Clock::now()), lastRead_(start_),
      progressAt_(start_), descendantsReadAt_(start_)
{
    before_ = threadTicks();
    measurable_ = !before_.empty();
    if (!measurable_) {
        if (limits_.any())
            logUnmeasurableOnce(procRoot_, pid_);
        return;
    }
    progressTicks_ = treeTicks(false);
    // Work its children did before the watch (a helper kept between
    // requests) is no part of this request's. Those children were waited
    // for: the child's own entry tells their work, with no look at every
    // process.
    descendantsBefore_ = std::max<int64_t>(0, progressTicks_ - ownTicks());
}

int64_t ProcessWork::ownTicks() const
{
    const std::optional<StatEntry> own =
        readStat(procRoot_.toStdString() + '/' + std::to_string(pid_) + "/stat");
    return own ? own->ticks : 0;
}

void ProcessWork::readDescendants(Clock::time_point now)
{
    descendantsReadAt_ = now;
    const int64_t own = ownTicks();
    // A process that left the tree unwaited-for takes its work along: what
    // was counted stays counted.
    descendantTicks_ =
        std::max(descendantTicks_, std::max<int64_t>(0, treeTicks(true) - own - descendantsBefore_));
}

ProcessWork::Ticks ProcessWork::threadTicks() const
{
    Ticks ticks;
    const std::string tasks = procRoot_.toStdString() + '/' + std::to_string(pid_) + "/task";
    for (const int64_t thread : numberedEntries(tasks))
        if (const std::optional<StatEntry> stat = readStat(tasks + '/' + std::to_string(thread) + "/stat"))
            ticks[thread] = stat->ticks;
    return ticks;
}

int64_t ProcessWork::treeTicks(bool withDescendants) const
{
    const std::string root = procRoot_.toStdString() + '/';
    if (!withDescendants) {
        const std::optional<StatEntry> own = readStat(root + std::to_string(pid_) + "/stat");
        return own ? own->ticks + own->childTicks : 0;
    }
    std::vector<std::pair<int64_t, StatEntry>> entries;
    for (const int64_t process : numberedEntries(procRoot_.toStdString()))
        if (const std::optional<StatEntry> stat = readStat(root + std::to_string(process) + "/stat"))
            entries.emplace_back(process, *stat);
    // Whoever descends from the child, found generation by generation.
    QSet<int64_t> tree{int64_t(pid_)};
    int64_t total = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [process, stat] : entries) {
            if (tree.contains(process) || !tree.contains(stat.parent))
                continue;
            tree.insert(process);
            grew = true;
        }
    }
    for (const auto& [process, stat] : entries)
        if (tree.contains(process))
            total += stat.ticks + stat.childTicks;
    return total;
}

LimitReached ProcessWork::look()
{
    const Clock::time_point now = Clock::now();
    if (verdict_ != LimitReached::None || now - lastRead_ < kReadEvery)
        return verdict_;
    lastRead_ = now;
    if (!measurable_) {
        std::optional<std::chrono::milliseconds> least = limits_.threadTime;
        if (limits_.stalled && (!least || *limits_.stalled < *least))
            least = limits_.stalled;
        if (least && now - start_ >= *least)
            verdict_ = LimitReached::WallInsteadOfWork;
        return verdict_;
    }
    if (limits_.threadTime) {
        static const long perSecond = std::max(1L, ::sysconf(_SC_CLK_TCK));
        int64_t most = 0;
        for (const auto& [thread, ticks] : threadTicks()) {
            const auto earlier = before_.find(thread);
            most = std::max(most, ticks - (earlier == before_.end() ? 0 : earlier->second));
        }
        busiest_ = std::chrono::milliseconds(most * 1000 / perSecond);
        // Work the child hands to programs it runs (a converter, or one that
        // forks its own) is its work too: the whole tree's, read often
        // enough to stop a tree at its limit, seldom enough to cost little.
        if (now - descendantsReadAt_ >=
            std::clamp(*limits_.threadTime / 4, kReadEvery, kLongestDescendantsWait))
            readDescendants(now);
        tree_ = busiest_ + std::chrono::milliseconds(descendantTicks_ * 1000 / perSecond);
        if (tree_ >= *limits_.threadTime)
            return verdict_ = LimitReached::ThreadTime;
    }
    if (limits_.stalled) {
        const auto progressed = [&](int64_t total) {
            if (total < progressTicks_)
                // A process left the tree without being waited for.
                progressTicks_ = total;
            if (total - progressTicks_ < kProgressTicks)
                return false;
            progressTicks_ = total;
            progressAt_ = now;
            return true;
        };
        const int64_t own = treeTicks(false);
        const std::chrono::milliseconds descendantsWait =
            std::clamp(*limits_.stalled / 4, kReadEvery, kLongestDescendantsWait);
        if (!progressed(own + descendantTicks_) && now - descendantsReadAt_ >= descendantsWait) {
            readDescendants(now);
            progressed(own + descendantTicks_);
        }
        if (now - progressAt_ >= *limits_.stalled)
            verdict_ = LimitReached::Stalled;
    }
    return verdict_;
}
