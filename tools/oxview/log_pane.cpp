/*
 * Keeps the log pane's lines, at most kMaxLines, fed from two sources: Add for oxview's own
 * messages, and Poll for lines appended to a followed file since the last call. Draw lists the
 * lines, colouring those that mention an error or a failure, and scrolls to the bottom after new
 * ones arrive.
 */
#include "log_pane.h"

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace oxview {

void LogPane::Add(const std::string& line) {
  std::lock_guard lock(mutex_);
  if (echo_) std::cerr << "oxview: " << line << std::endl;
  Append("[oxview] " + line);
}

void LogPane::Append(const std::string& line) {
  lines_.push_back(line);
  if (lines_.size() > kMaxLines) lines_.pop_front();
  scrollToEnd_ = true;
}

void LogPane::Follow(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::lock_guard lock(mutex_);
  path_ = path;
  // Following starts at the file's current end, so only lines written afterwards are shown; if the
  // size cannot be read, following starts from 0.
  offset_ = error ? 0 : size;
  partial_.clear();
}

void LogPane::Poll() {
  if (path_.empty()) return;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path_, error);
  if (error || size == offset_) return;
  // A file that got shorter was truncated or replaced, so reading restarts from its beginning.
  if (size < offset_) {
    offset_ = 0;
    partial_.clear();
  }
  std::ifstream file(path_, std::ios::binary);
  if (!file.seekg(static_cast<std::streamoff>(offset_))) return;
  std::string chunk(size - offset_, '\0');
  file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  // gcount holds what was actually read, in case the file changed between the size check and the
  // read.
  chunk.resize(static_cast<size_t>(file.gcount()));
  offset_ += chunk.size();
  partial_ += chunk;
  std::lock_guard lock(mutex_);
  size_t start = 0;
  // Only whole lines are added; a trailing piece without a newline stays in partial_ until the
  // next poll.
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    Append(partial_.substr(start, end - start));
  }
  partial_.erase(0, start);
}

void LogPane::Draw() {
  std::lock_guard lock(mutex_);
  if (ImGui::SmallButton("Clear")) lines_.clear();
  ImGui::BeginChild("log", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
  for (const auto& line : lines_) {
    const bool error = line.find("[error]") != std::string::npos || line.find("[critical]") != std::string::npos ||
                       line.find("failed") != std::string::npos;
    if (error) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
    ImGui::TextUnformatted(line.c_str());
    if (error) ImGui::PopStyleColor();
  }
  if (scrollToEnd_) ImGui::SetScrollHereY(1.0f);
  scrollToEnd_ = false;
  ImGui::EndChild();
}

}  // namespace oxview
