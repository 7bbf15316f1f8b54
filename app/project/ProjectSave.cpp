/*
 * Writes a loaded project back to disk as JSON. ProjectDocument copies the document as it was
 * read, so keys it does not touch survive, and replaces the layer list and effect.params;
 * SaveProject turns the result into text and hands it to WriteFileAtomically. Relative image paths
 * pass through Rebase, which compares folders by component and so needs both made absolute first.
 */
#include "app/project/ProjectSave.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include "app/AtomicFile.h"

namespace hostapp {

namespace {

// An image path relative to the project's folder, made relative to the new file's folder; a
// path the two folders share nothing but the root on is written in full.
std::string Rebase(const std::string& source, const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::filesystem::path path(source);
    if (path.is_absolute()) return source;
    const std::filesystem::path image = (from / path).lexically_normal();
    const std::filesystem::path folder = to.lexically_normal();
    // On POSIX the first component is the root, so the second decides: /a/p/i.png saved into /a/q
    // becomes ../p/i.png, while /b/i.png stays whole.
    const bool share = image.begin() != image.end() && folder.begin() != folder.end() &&
                       std::next(image.begin()) != image.end() && std::next(folder.begin()) != folder.end() &&
                       *std::next(image.begin()) == *std::next(folder.begin());
    return share ? image.lexically_relative(folder).string() : image.string();
}

}  // namespace

nlohmann::json ProjectDocument(const Project& project, const std::string& toFolder)
{
    nlohmann::json document = project.document;
    const std::filesystem::path from = std::filesystem::absolute(project.file).parent_path();
    const std::filesystem::path to = std::filesystem::absolute(toFolder.empty() ? "." : toFolder);
    nlohmann::json layers = nlohmann::json::array();
    for (const ProjectLayer& layer : project.layers) {
        if (layer.entry.is_null()) continue;
        nlohmann::json entry = layer.entry;
        if (entry.contains("source") && entry["source"].is_string())
            entry["source"] = Rebase(entry["source"].get<std::string>(), from, to);
        layers.push_back(entry);
    }
    // An empty list still replaces one already in the document, or removed layers would come back
    // from the copy.
    if (!layers.empty() || document.contains("layers")) document["layers"] = layers;
    if (!project.params.empty() || (document.contains("effect") && document["effect"].contains("params")))
        document["effect"]["params"] = project.params;
    return document;
}

void SaveProject(const Project& project, const std::string& path)
{
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    const std::string text = ProjectDocument(project, folder).dump(2) + "\n";
    WriteFileAtomically(path, [&](const std::string& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails this late still shows in the stream
        // state tested next.
        out.close();
        if (!out) throw std::runtime_error("cannot write '" + path + "'");
    });
}

}  // namespace hostapp
