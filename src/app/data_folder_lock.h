#pragma once

#include <QLockFile>
#include <filesystem>
#include <memory>

namespace tarvik {

class Prompts;

// The lock of the data folder, held for the whole run: two copies on one folder would spoil each
// other's data (a restore by one leaves the other writing to a replaced file). A lock whose
// process is gone, as after a crash on this computer, is taken over; one held on another
// computer, or one whose owner cannot be read (an empty or cut file after a power cut), only
// after a question. A lock that cannot be made or taken over says the folder's fault (a full
// disk, a read-only folder, missing rights); a live copy's lock is refused naming the lock file.
// Nothing when the start must end (the operator has been told why).
std::unique_ptr<QLockFile> lock_data_folder(const std::filesystem::path& data_dir,
                                            Prompts& prompts);

} // namespace tarvik
