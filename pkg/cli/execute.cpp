#include "pkg/cli/execute.hpp"

#include <streambuf>
#include <string_view>
#include <utility>

#include "pkg/cli/builtins.hpp"
#include "pkg/cli/find.hpp"
#include "pkg/cli/help.hpp"
#include "pkg/cli/option_set.hpp"
#include "pkg/cli/parser.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/io/write_all.hpp"

namespace cli {
namespace {

void Link(Command& command) {
  for (Command& child : command.children) {
    child.parent = &command;
    Link(child);
  }
}

int Fail(const Command& command, const brisko::Error& error, std::ostream& err) {
  err << "Error: " + error.Message() + "\n" + detail::UsageText(command) + "\n";
  return 1;
}

// Hands every text straight to write(2): a handler may end the process with
// _exit, and nothing written before may be lost. Keeps the errno of the
// first write that failed.
class UnbufferedFd : public std::streambuf {
 public:
  explicit UnbufferedFd(int fd) : fd_(fd) {}

  int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return write({s, static_cast<size_t>(n)}) ? n : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return write({&ch, 1}) ? c : traits_type::eof();
  }

 private:
  bool write(std::string_view text) {
    int err = io::WriteAll(fd_, text);
    if (err != 0 && error_ == 0) error_ = err;
    return err == 0;
  }

  int fd_;
  int error_ = 0;
};

}  // namespace

int Execute(Command root, const std::vector<std::string>& words, std::ostream& out,
            std::ostream& err) {
  detail::BuiltinState state;
  root.parent = nullptr;
  detail::AddBuiltins(root, words, out, state);
  Link(root);

  detail::Found found = detail::FindCommand(root, words);
  const Command& command = *found.command;
  std::vector<std::string> plain = found.words;

  bool help = false;
  bool version = false;
  if (!command.raw_words) {
    detail::Parsed parsed =
        detail::ParseOptions(detail::CommandOptions(command, &help, &version), found.words);
    if (parsed.error) return Fail(command, parsed.error, err);
    plain = std::move(parsed.words);
  }

  if (help) {
    out << detail::HelpText(command);
  } else if (version) {
    out << std::string(command.Name()) + " version " + command.version + "\n";
  } else if (!command.run) {
    out << detail::HelpText(command);
  } else {
    if (command.args) {
      if (brisko::Error error = command.args(command, plain)) return Fail(command, error, err);
    }
    int status = command.run(command, plain);
    out.flush();
    return status;
  }
  out.flush();
  return 0;
}

int ExecuteArgs(Command root, int argc, char** argv) {
  UnbufferedFd out_buffer(1);
  UnbufferedFd err_buffer(2);
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  int status = Execute(std::move(root), words, out, err);
  // Help, a version or a script that did not arrive is no success: a
  // script that saves `completion bash` to a full disk must learn of it.
  if (int failed = out_buffer.error()) {
    err << "Error: write /dev/stdout: " + brisko::SystemReason(failed) + "\n";
    return 1;
  }
  return status;
}

}  // namespace cli
