// The tool's files on the system's disk: bounded reads, the rules of the
// state folder as another user would attack it, and whole-file updates.

#include "pkg/io/disk.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Another user's uid, for files the test hands over to them (as root).
constexpr uid_t kOtherUser = 4242;

// Every test works in a temporary folder of its own: the helpers take names relative to it, and
// the disk under test is given the full paths they return.
class DiskTest : public ::testing::Test {
 protected:
  support::TempDir temp_;
  // Members are initialised in the order they are declared, so temp_ has to stay above this line.
  const fs::path dir_ = temp_.path();

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The stream is a temporary, closed at the end of its statement, so the content is on file
  // before the mode changes. The explicit chmod is needed because the mode of a newly created file
  // is cut by the umask, which would turn 0666 into 0644 under a umask of 022.
  std::string Write(const std::string& name, const std::string& content, mode_t mode = 0600) {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  static std::string Text(const std::string& path) { return support::FileText(path); }

  static std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

  io::Disk& disk_ = io::SystemDisk();
};

TEST_F(DiskTest, ANamedFileIsReadWholeWithinItsBoundThroughLinks) {
  std::string path = Write("config.yaml", "address: 10.0.0.1\n");
  fs::create_symlink(path, dir_ / "linked.yaml");
  for (std::string name : {"config.yaml", "linked.yaml"}) {
    SCOPED_TRACE(name);
    // The content is 9 + 8 + 1 = 18 bytes, so this bound is met exactly: the limit is inclusive,
    // and 17 below is the first that refuses.
    io::FileRead read = disk_.Read(Path(name), 18, io::Access::kNamed);
    EXPECT_FALSE(read.err) << read.err.Message();
    EXPECT_EQ(read.content, "address: 10.0.0.1\n");
  }
  io::FileRead over = disk_.Read(path, 17, io::Access::kNamed);
  EXPECT_EQ(over.err.Message(), "cannot read " + Quoted(path) + ": file too large");
  // The device never reaches an end and its stat size is 0, so the bound has to count the bytes
  // read; a check of the reported size would let it through.
  EXPECT_EQ(disk_.Read("/dev/zero", 1 << 20, io::Access::kNamed).err.Message(),
            "cannot read \"/dev/zero\": file too large");

  // An absent file sets both the error and the missing flag, while a folder sets only the error,
  // so a caller can tell "not there" from "there but unreadable".
  io::FileRead missing = disk_.Read(Path("absent"), 100, io::Access::kNamed);
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.err.Message(),
            "cannot read " + Quoted(Path("absent")) + ": no such file or directory");
  io::FileRead folder = disk_.Read(dir_.string(), 100, io::Access::kNamed);
  EXPECT_FALSE(folder.missing);
  EXPECT_EQ(folder.err.Message(), "cannot read " + Quoted(dir_.string()) + ": is a directory");
}

// A FIFO without a writer is an empty file at once; one whose writer is
// there is read as its bytes come, as `--config <(...)` gives them.
TEST_F(DiskTest, ANamedPipeIsReadWithoutWaitingForAWriterAtTheOpen) {
  std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open of a FIFO for reading waits until some writer opens it. None ever does here,
  // so such an open would hang the test.
  io::FileRead lone = disk_.Read(fifo, 100, io::Access::kNamed);
  EXPECT_FALSE(lone.err) << lone.err.Message();
  EXPECT_EQ(lone.content, "");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (const char* part : {"address: ", "10.0.0.1\n"}) {
      // The pause before each part leaves the pipe empty with its writer still there. The read has
      // to wait then, not take the lack of bytes for an error or for the end.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_GT(write(fds[1], part, strlen(part)), 0);
    }
    // The reader sees the end of the file only once the last write end is closed, and that end
    // lives in this same process.
    close(fds[1]);
  });
  io::FileRead piped =
      disk_.Read("/proc/self/fd/" + std::to_string(fds[0]), 100, io::Access::kNamed);
  // The read end stays open until the writer is done, so that a read that gave up early could not
  // leave the writer with a broken pipe and its SIGPIPE.
  writer.join();
  close(fds[0]);
  EXPECT_FALSE(piped.err) << piped.err.Message();
  EXPECT_EQ(piped.content, "address: 10.0.0.1\n");
}

// What another user of the machine could plant where the state is kept,
// each refused with its line, and nothing behind it read or opened.
TEST_F(DiskTest, APrivateFileAndItsFolderKeepSshsRules) {
  ASSERT_EQ(mkdir(Path("state").c_str(), 0700), 0);
  Write("state/known-units", "10.0.0.7 aa\n");
  Write("victim.txt", "precious\n");
  // The untouched folder and file are accepted, so each refusal below comes from what its case
  // planted.
  io::FileRead good = disk_.Read(Path("state/known-units"), 100, io::Access::kPrivate);
  EXPECT_FALSE(good.err) << good.err.Message();
  EXPECT_EQ(good.content, "10.0.0.7 aa\n");
  io::FileRead missing = disk_.Read(Path("state/terminal-uuid"), 100, io::Access::kPrivate);
  EXPECT_TRUE(missing.missing);

  // A case starts from a fresh 0700 folder with a good 0600 file, and plant spoils one thing about
  // them. The expected message is the quoted path of the folder or the file, a space and the
  // reason.
  struct Case {
    std::string name;
    std::function<void(const std::string& folder, const std::string& file)> plant;
    bool ofFolder;       // the refusal names the folder, else the file
    std::string reason;  // after the path
  };
  const bool root = geteuid() == 0;
  // The sticky bit in 01777 does not excuse a folder that others may write to, and write
  // permission for the group alone, as in 0770, is enough for a refusal.
  std::vector<Case> cases = {
      {"a folder others may write to",
       [](auto& folder, auto&) { EXPECT_EQ(chmod(folder.c_str(), 01777), 0); }, true,
       "is writable by others (mode 1777)"},
      {"a folder its group may write to",
       [](auto& folder, auto&) { EXPECT_EQ(chmod(folder.c_str(), 0770), 0); }, true,
       "is writable by others (mode 0770)"},
      {"a file others may write to",
       [](auto&, auto& file) { EXPECT_EQ(chmod(file.c_str(), 0666), 0); }, false,
       "is writable by others (mode 0666)"},
      {"a symbolic link as the file",
       [this](auto&, auto& file) {
         fs::remove(file);
         fs::create_symlink(Path("victim.txt"), file);
       },
       false, "is a symbolic link, not a regular file"},
      {"a FIFO as the file",
       [](auto&, auto& file) {
         fs::remove(file);
         EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       false, "is a FIFO, not a regular file"},
      {"a socket as the file",
       [](auto&, auto& file) {
         fs::remove(file);
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // The address is zeroed and one byte is held back, so the path stays terminated. It must
         // fit in sun_path, or the socket would be bound under a shortened name.
         file.copy(addr.sun_path, sizeof addr.sun_path - 1);
         // Binding creates the socket's file, which stays after the descriptor is closed.
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
       },
       false, "is a socket, not a regular file"},
      {"a folder as the file",
       [](auto&, auto& file) {
         fs::remove(file);
         mkdir(file.c_str(), 0700);
       },
       false, "is a folder, not a regular file"},
      {"a symbolic link as the folder",
       [this](auto& folder, auto&) {
         // The real folder keeps its mode, owner and good file under the new name, so the link
         // itself is the only thing left to refuse.
         fs::rename(folder, Path("elsewhere"));
         fs::create_symlink(Path("elsewhere"), folder);
       },
       true, "is a symbolic link, not a folder"},
  };
  // Giving files away and making device nodes take root's rights, so these cases are left out for
  // other users. Root can open the files whoever owns them, so the refusal has to come from the
  // ownership check.
  if (root) {
    cases.push_back(
        {"a folder of another user",
         [](auto& folder, auto&) { EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0); },
         true, "belongs to uid 4242, not to you (uid 0)"});
    cases.push_back(
        {"a file of another user",
         [](auto&, auto& file) { EXPECT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0); },
         false, "belongs to uid 4242, not to you (uid 0)"});
    cases.push_back({"a device as the file",
                     [](auto&, auto& file) {
                       fs::remove(file);
                       // As /dev/zero.
                       EXPECT_EQ(mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
                     },
                     false, "is a character device, not a regular file"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name serves as its folder's name, which keeps one case's planting away from the
    // next.
    std::string folder = Path(c.name);
    std::string file = folder + "/known-units";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Write(c.name + "/known-units", "10.0.0.7 aa\n");
    c.plant(folder, file);
    std::string refusal = Quoted(c.ofFolder ? folder : file) + " " + c.reason;
    io::FileRead read = disk_.Read(file, 100, io::Access::kPrivate);
    EXPECT_EQ(read.err.Message(), refusal);
    // A refused file must not pass for an absent one.
    EXPECT_FALSE(read.missing);
    EXPECT_EQ(read.content, "");
    // The update would add a line if it got as far as its callback. It has to stop with the same
    // words as the read.
    EXPECT_EQ(disk_
                  .Update(file, 100,
                          [](std::string_view now) {
                            return std::pair(std::string(now) + "more\n", brisko::Error());
                          })
                  .Message(),
              refusal);
  }
  // The link case pointed here, so following it in the update would have changed this text.
  EXPECT_EQ(Text(Path("victim.txt")), "precious\n");
}

// systemd makes a dynamic user's StateDirectory as a link to a folder under
// /var/lib/private: a link above the folder is no fault.
TEST_F(DiskTest, ALinkAboveTheFolderIsFollowed) {
  ASSERT_EQ(mkdir(Path("private").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("private/unit").c_str(), 0755), 0);
  fs::create_symlink(Path("private/unit"), dir_ / "unit");
  // Only the last folder, brisko, may not be a link itself; unit, one level up, is one and is
  // followed.
  EXPECT_FALSE(disk_.MakePrivateFolders(Path("unit/brisko")));
  std::string file = Path("unit/brisko/known-units");
  EXPECT_FALSE(disk_.Update(file, 100, [](std::string_view) {
    return std::pair(std::string("line\n"), brisko::Error());
  }));
  EXPECT_EQ(disk_.Read(file, 100, io::Access::kPrivate).content, "line\n");
  EXPECT_EQ(Text(Path("private/unit/brisko/known-units")), "line\n");
}

TEST_F(DiskTest, PrivateFoldersAreMadeOrRefused) {
  std::string deep = Path("a/b/brisko");
  EXPECT_FALSE(disk_.MakePrivateFolders(deep));
  for (const std::string& made : {Path("a"), Path("a/b"), deep}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. The parents made on the way are
    // as private as the last folder.
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
  // A folder that already exists and keeps the rules is a success.
  EXPECT_FALSE(disk_.MakePrivateFolders(deep));

  // A folder that is too open is reported, not quietly tightened.
  ASSERT_EQ(chmod(deep.c_str(), 0777), 0);
  EXPECT_EQ(disk_.MakePrivateFolders(deep).Message(),
            Quoted(deep) + " is writable by others (mode 0777)");
  Write("file", "");
  EXPECT_EQ(disk_.MakePrivateFolders(Path("file")).Message(),
            Quoted(Path("file")) + " is a regular file, not a folder");
  // Here the regular file is a parent, so the failure is that of making the folder, not of
  // checking it.
  EXPECT_EQ(disk_.MakePrivateFolders(Path("file/brisko")).Message(),
            "cannot make " + Quoted(Path("file/brisko")) + ": not a directory");
}

TEST_F(DiskTest, AnUpdateRewritesTheFileWholeOrLeavesItAsItWas) {
  ASSERT_EQ(mkdir(Path("state").c_str(), 0700), 0);
  std::string file = Path("state/known-units");
  auto append = [](std::string line) {
    // The line is captured by copy, since append's parameter is gone by the time the update calls
    // this function.
    return [line](std::string_view now) {
      return std::pair(std::string(now) + line, brisko::Error());
    };
  };
  // There is no file yet: the callback is handed empty text and the update creates the file.
  EXPECT_FALSE(disk_.Update(file, 100, append("one\n")));
  EXPECT_FALSE(disk_.Update(file, 100, append("two\n")));
  EXPECT_EQ(Text(file), "one\ntwo\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Nothing to change, nothing written: the file is the same one.
  EXPECT_FALSE(disk_.Update(file, 100, append("")));
  struct stat same {};
  ASSERT_EQ(stat(file.c_str(), &same), 0);
  // A new file put in the old one's place would have another inode number.
  EXPECT_EQ(same.st_ino, info.st_ino);

  // An error from the callback comes back as it is, without a path in front, and the text returned
  // with it is dropped.
  EXPECT_EQ(disk_
                .Update(file, 100,
                        [](std::string_view) {
                          return std::pair(std::string("lost\n"), brisko::Error::New("refused"));
                        })
                .Message(),
            "refused");
  // The file holds 4 + 4 = 8 bytes, over the bound of 5, so the update fails while reading the old
  // content.
  EXPECT_EQ(disk_.Update(file, 5, append("three\n")).Message(),
            "cannot read " + Quoted(file) + ": file too large");
  EXPECT_EQ(Text(file), "one\ntwo\n");
  // No draft is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("state")), fs::directory_iterator()), 1);
}

// Runs that update one file at once each keep their change.
TEST_F(DiskTest, UpdatesOfOneFileAtOnceTakeTurns) {
  ASSERT_EQ(mkdir(Path("state").c_str(), 0700), 0);
  std::string file = Path("state/known-units");
  constexpr int kRuns = 8;
  std::vector<pid_t> children;
  for (int k = 0; k < kRuns; ++k) {
    // Separate processes stand for separate runs of the tool, which share nothing but the file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      brisko::Error err = io::SystemDisk().Update(file, 4096, [k](std::string_view now) {
        // Long enough for the others to be waiting at the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::pair(std::string(now) + "run " + std::to_string(k) + "\n", brisko::Error());
      });
      // Leaving by _exit skips the destructors and exit handlers inherited from the parent, which
      // still needs its temporary folder. The exit status is the child's only report.
      _exit(err ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The order of the turns is open, so each line is looked for by itself. Without turns, two runs
  // could start from the same text and the later write would drop the other's line.
  std::string lines = Text(file);
  for (int k = 0; k < kRuns; ++k) {
    EXPECT_NE(lines.find("run " + std::to_string(k) + "\n"), std::string::npos) << lines;
  }
}

}  // namespace
