/*
 * Keeps a short list of setup paths in memory and mirrors it to a text file when one is named. The
 * constructor reads the file once; after that Add changes the list and rewrites the whole file
 * from it.
 */
#include "ui/setups/RecentSetups.h"

#include "link/TesterFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <fstream>
#include <utility>

std::string RecentSetupsFile() {
    const std::string folder = TesterConfigFolder();
    return folder.empty() ? std::string() : folder + "/recent-setups";
}

TRecentSetups::TRecentSetups(std::string file) : file_(std::move(file)) {
    if (file_.empty())
        return;
    std::ifstream in(file_);
    std::string line;
    // Blank and repeated lines do not count towards the limit.
    while (paths_.size() < kRecentSetupCount && std::getline(in, line))
        if (!line.empty() && std::find(paths_.begin(), paths_.end(), line) == paths_.end())
            paths_.push_back(line);
}

bool TRecentSetups::Add(std::string path) {
    // Erased first, so a known path moves instead of doubling: A, B, C with C added becomes C, A,
    // B.
    std::erase(paths_, path);
    paths_.insert(paths_.begin(), std::move(path));
    if (paths_.size() > kRecentSetupCount)
        paths_.resize(kRecentSetupCount);
    if (file_.empty())
        return true;
    const QString file = QString::fromStdString(file_);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Whole or not at all: a start never reads half a list.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const std::string& listed : paths_) {
        out.write(listed.data(), static_cast<qint64>(listed.size()));
        out.write("\n", 1);
    }
    // A write that failed above makes the commit fail too.
    return out.commit();
}
