#pragma once

#include <filesystem>

namespace caldoria {

// While it lives, no other process names a copy in the folder, prunes it, or starts a copy there
// under a name of its own: an exclusive lock on the folder itself, which the system lets go of when
// its holder dies, however it dies. Fails with a std::system_error that carries errno.
class DiretorioTrancado {
 public:
  explicit DiretorioTrancado(const std::filesystem::path& pasta);
  ~DiretorioTrancado();
  DiretorioTrancado(const DiretorioTrancado&) = delete;
  DiretorioTrancado& operator=(const DiretorioTrancado&) = delete;
  int Descritor() const { return fd_; }

 private:
  int fd_;
};

// Where the folder takes no unnamed file, a copy is written under a hidden name ending so, held
// locked by its writer: one that nobody holds was left by a killed run.
inline constexpr char kSufixoParcial[] = ".parcial";

}  // namespace caldoria
