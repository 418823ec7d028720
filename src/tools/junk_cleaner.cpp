/*
 * Measures and empties the junk folders on a worker thread while the UI thread goes on drawing. A
 * job starts with a copied plan; the worker queues updates under the handover's mutex, and
 * collectJunkWork takes them out and applies them to the locations. One job runs at a time, from
 * startJob until collectJunkWork has seen its end, so without regular collecting no further job
 * can start. The locations have to be built before the first job. The remaining functions turn the
 * results into totals and lines of text.
 */
#include "tools/junk_cleaner.h"

#include "common/format_size.h"
#include "platform/refusal_words.h"
#include "platform/volume.h"
#include "platform/wording.h"

#include <utility>

namespace {

// What a job needs, copied on the UI thread when it starts.
struct JobPlan {
    JunkJob kind = JunkJob::None;
    // The indices stay valid throughout a job, since buildJunkLocations fills the list once and
    // then leaves it alone.
    std::vector<std::pair<std::size_t, std::string>> rows = {}; // index and path
    std::chrono::system_clock::time_point now;
    ProtectedPlaces places;
};

// No value when the volume cannot be queried; freedSpaceText then shows nothing instead of a false
// figure.
std::optional<std::uint64_t> freeSpaceOf(const std::string& path) {
    const auto space = queryVolumeSpace(path);
    return space ? std::optional<std::uint64_t>(space->free) : std::nullopt;
}

// The lock covers the push alone. The callback runs after it is released, so a UI thread woken by
// it does not find the mutex still held here.
void handOver(JunkHandover& handover, const std::function<void()>& hasNews, JunkUpdate update) {
    {
        const std::lock_guard lock(handover.mutex);
        handover.updates.push_back(std::move(update));
    }
    if (hasNews) {
        hasNews();
    }
}

// The worker's body. A stop request ends it between two entries; what was
// not finished is then not handed over.
void runJob(std::stop_token stop, const JobPlan& plan, const std::shared_ptr<JunkHandover>& handover,
            const std::function<void()>& hasNews) {
    // One context serves the whole job, so its folders are judged against the same time and the
    // same protected places, however long it runs.
    const CleaningContext context = makeCleaningContext(plan.places, plan.now);
    for (const auto& [row, given] : plan.rows) {
        JunkUpdate done{.row = row, .resolved = resolveJunkFolder(given, context.places)};
        // A reference into `done`, so it must not be used once `done` has been moved from.
        const std::string& path = done.resolved->path;
        // A refused folder is handed over with its resolution alone; apply then clears the row's
        // figures and its tick.
        if (done.resolved->refusal) {
            handOver(*handover, hasNews, std::move(done));
            continue;
        }
        if (plan.kind == JunkJob::CleanSelected) {
            done.cleaned = true;
            done.freeBefore = freeSpaceOf(path);
            done.listed = emptyFolder(path, context, stop);
            // The pass may have been cut short here, so its update is dropped: the location is not
            // marked as cleaned, even if some entries are already gone.
            if (stop.stop_requested()) {
                break;
            }
            done.freeAfter = freeSpaceOf(path);
            // With neither `resolved` nor `contents` set, this update changes the shown activity
            // and nothing else. The results gathered so far stay in `done` until the walk below is
            // complete.
            handOver(*handover, hasNews, {.row = row, .activity = JunkActivity::Measuring});
        }
        // Runs after a deletion too, so size and kept entries describe what is left, not what was
        // there before.
        done.contents = measureFolderContents(path, context, stop);
        if (stop.stop_requested()) {
            break;
        }
        handOver(*handover, hasNews, std::move(done));
    }
    {
        // Reached after a stop as well, because junkWorkRunning stays true until this flag is
        // collected. It is set under the same mutex after the last update, so whoever reads it as
        // true can take all the updates with it.
        const std::lock_guard lock(handover->mutex);
        handover->finished = true;
    }
    if (hasNews) {
        hasNews();
    }
}

// An empty `rows` still starts a thread, which has nothing to walk and just reports its end.
void startJob(JunkCleaner& cleaner, JunkJob kind, const std::vector<std::size_t>& rows) {
    if (junkWorkRunning(cleaner)) {
        return;
    }
    JobPlan plan{.kind = kind, .now = cleaner.clock(), .places = cleaner.findProtectedPlaces()};
    const JunkActivity shown =
        kind == JunkJob::CleanSelected ? JunkActivity::Deleting : JunkActivity::Measuring;
    for (const std::size_t row : rows) {
        plan.rows.emplace_back(row, cleaner.junkLocations[row].path);
        cleaner.junkLocations[row].activity = shown;
    }
    cleaner.job = kind;
    // Each job gets a handover of its own, so late updates or the finished flag of an earlier job
    // cannot be taken for this one's. The worker shares ownership of it.
    cleaner.handover = std::make_shared<JunkHandover>();
    // The thread of the last job has handed over its end already; assigning
    // joins it.
    cleaner.worker = std::jthread(runJob, std::move(plan), cleaner.handover, cleaner.hasNews);
}

std::vector<std::size_t> selectedRows(const JunkCleaner& cleaner) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < cleaner.junkSelected.size(); ++i) {
        if (cleaner.junkSelected[i] != 0) {
            rows.push_back(i);
        }
    }
    return rows;
}

void apply(JunkCleaner& cleaner, const JunkUpdate& update) {
    JunkLocation& location = cleaner.junkLocations[update.row];
    location.activity = update.activity;
    if (update.resolved) {
        location.path = update.resolved->path;
        location.refusal = update.resolved->refusal;
        if (location.refusal) {
            // Nothing of it is measured, counted or ticked.
            location.size = 0;
            location.kept = {};
            location.measured = true;
            cleaner.junkSelected[update.row] = 0;
            return;
        }
    }
    // A change of activity ends here, and size and kept entries keep their last values.
    if (!update.contents) {
        return;
    }
    location.size = update.contents->bytes;
    location.kept = update.contents->kept;
    location.measured = true;
    if (update.cleaned) {
        location.cleaned = true;
        location.freeBefore = update.freeBefore;
        location.freeAfter = update.freeAfter;
        // Both conditions count: the deletion pass listed the whole folder, and the walk after it
        // found neither bytes nor kept entries. With 3 files in use the tick stays, ready for
        // another pass.
        if (update.listed && holdsNothing(*update.contents)) {
            cleaner.junkSelected[update.row] = 0;
        }
    }
}

// An empty `text` marks the first part, so one string has to go through all the calls. Counts of
// 0, 1 folder in use and 2 special files give "kept 1 folder in use, 2 special files".
void addPart(std::string& text, std::uint64_t count, const char* one, const char* many) {
    if (count == 0) {
        return;
    }
    text += text.empty() ? "kept " : ", ";
    text += std::to_string(count);
    text += count == 1 ? one : many;
}

} // namespace

// The order here becomes the row number that ticks, updates and the tab's list share.
std::vector<JunkLocation> makeJunkLocations(const JunkFolderPaths& paths) {
    const auto names = junkLocationNames();
    return {{.name = names[0], .path = paths.windowsTemp},
            {.name = names[1], .path = paths.userTemp},
            {.name = names[2], .path = paths.prefetch},
            {.name = names[3], .path = paths.updateDownloads}};
}

void buildJunkLocations(JunkCleaner& cleaner) {
    if (!cleaner.junkLocations.empty()) {
        return;
    }
    cleaner.junkLocations = makeJunkLocations(cleaner.findFolders());
    // Sized together with the list, since the same index is used for both without a further check.
    cleaner.junkSelected.assign(cleaner.junkLocations.size(), 0);
}

// Can be called in every frame: while the job runs startJob turns the call away, and once its end
// is collected junkAllMeasured does.
void measureJunkLocations(JunkCleaner& cleaner) {
    if (cleaner.junkAllMeasured) {
        return;
    }
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < cleaner.junkLocations.size(); ++i) {
        if (!cleaner.junkLocations[i].measured) {
            rows.push_back(i);
        }
    }
    startJob(cleaner, JunkJob::MeasureAll, rows);
}

void measureSelectedLocations(JunkCleaner& cleaner) {
    startJob(cleaner, JunkJob::MeasureSelected, selectedRows(cleaner));
}

void cleanSelectedLocations(JunkCleaner& cleaner) {
    startJob(cleaner, JunkJob::CleanSelected, selectedRows(cleaner));
}

void collectJunkWork(JunkCleaner& cleaner) {
    if (!junkWorkRunning(cleaner)) {
        return;
    }
    std::vector<JunkUpdate> updates;
    bool finished = false;
    {
        const std::lock_guard lock(cleaner.handover->mutex);
        // Swapping keeps the lock short and lets apply work without it. The flag is read under the
        // same lock; read later, it could close the job while updates queued in between were left
        // behind.
        updates.swap(cleaner.handover->updates);
        finished = cleaner.handover->finished;
    }
    for (const JunkUpdate& update : updates) {
        apply(cleaner, update);
    }
    if (finished) {
        // A job cut short leaves no location looking busy.
        for (JunkLocation& location : cleaner.junkLocations) {
            location.activity = JunkActivity::Idle;
        }
        if (cleaner.job == JunkJob::MeasureAll) {
            cleaner.junkAllMeasured = true;
        }
        // From here on startJob accepts a new job.
        cleaner.job = JunkJob::None;
    }
}

bool anyJunkSelected(const JunkCleaner& cleaner) {
    for (const std::int32_t selected : cleaner.junkSelected) {
        if (selected != 0) {
            return true;
        }
    }
    return false;
}

// A ticked location that has not been measured yet adds 0.
std::uint64_t selectedJunkBytes(const JunkCleaner& cleaner) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < cleaner.junkLocations.size(); ++i) {
        if (cleaner.junkSelected[i] != 0 && !cleaner.junkLocations[i].refusal) {
            total += cleaner.junkLocations[i].size;
        }
    }
    return total;
}

bool holdsNothing(const FolderContents& contents) {
    return contents.bytes == 0 && contents.kept == KeptEntries{};
}

std::string keptEntriesText(const KeptEntries& kept) {
    std::string text;
    addPart(text, kept.filesInUse, " file in use", " files in use");
    addPart(text, kept.foldersInUse, " folder in use", " folders in use");
    addPart(text, kept.recent, " used in the last 24 hours", " used in the last 24 hours");
    addPart(text, kept.othersOwn, " of another user", " of other users");
    addPart(text, kept.excluded, " excluded by the system", " excluded by the system");
    addPart(text, kept.notPermitted, " not permitted", " not permitted");
    addPart(text, kept.special, " special file", " special files");
    addPart(text, kept.unreadable, " unreadable", " unreadable");
    return text;
}

std::string refusalText(const Refusal& refusal, const std::string& location) {
    return "Not cleaned: " + refusalWords(refusal, location);
}

std::string freedSpaceText(const JunkLocation& location) {
    if (!location.freeBefore || !location.freeAfter) {
        return "";
    }
    const std::uint64_t before = *location.freeBefore;
    const std::uint64_t after = *location.freeAfter;
    // The figures are the whole volume's, so other programs can shrink the free space during a
    // pass. The unsigned difference would then wrap around to a huge number; 3 GB before and 2 GB
    // after count as 0 freed.
    return formatSize(after > before ? after - before : 0) + " more free space on its disk (" +
           formatSize(before) + " before, " + formatSize(after) + " after)";
}
