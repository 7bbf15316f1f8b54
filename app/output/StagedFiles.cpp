#include "app/output/StagedFiles.h"
#include <stdexcept>

namespace hostapp {

void StagedFiles::Stage(const std::string& path, const std::vector<unsigned char>& bytes)
{
    auto file = std::make_unique<TemporaryFile>(path);
    file->Write(bytes.data(), bytes.size());
    std::lock_guard guard(lock_);
    staged_[path] = std::move(file);
}

void StagedFiles::Commit(const std::string& path)
{
    std::unique_ptr<TemporaryFile> file;
    {
        std::lock_guard guard(lock_);
        auto found = staged_.find(path);
        if (found == staged_.end()) throw std::logic_error("'" + path + "' was never staged");
        file = std::move(found->second);
        staged_.erase(found);
    }
    file->Commit();
}

}  // namespace hostapp
