// The descriptor loops every writer shares: a write that must wait for its
// reader, a reader that has gone, a read cut short by a signal, and pipe
// ends that a child does not inherit.
#include "system/descriptors.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

TEST(WriteAll, WaitsOnANonBlockingPipeUntilASlowReaderHasTakenEveryByte) {
    auto [read_end, write_end] = make_pipe();
    ASSERT_TRUE(read_end && write_end);
    ASSERT_EQ(::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK), 0);
    // Many times what the pipe holds, so that the writer meets a full pipe
    // (EAGAIN) again and again.
    const std::string sent = pattern(1 << 20);
    std::string received;
    std::thread reader([&, fd = read_end.get()] {
        char buffer[16384];
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const long got = read_some(fd, buffer, sizeof buffer);
            if (got <= 0) return;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    EXPECT_EQ(write_all(write_end.get(), sent), 0);
    write_end.reset();
    reader.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(WriteAll, AClosedReaderIsAnErrorNumberNotADeathOrASpin) {
    const SignalIgnored sigpipe(SIGPIPE);
    auto [read_end, write_end] = make_pipe();
    ASSERT_TRUE(read_end && write_end);
    read_end.reset();
    EXPECT_EQ(write_all(write_end.get(), "lost"), EPIPE);
    EXPECT_EQ(write_all(-1, "nowhere"), EBADF);
    EXPECT_EQ(write_all(write_end.get(), ""), 0) << "nothing to write is no write";
}

void note_signal(int) {}

TEST(ReadSome, TakesUpAReadThatASignalInterrupted) {
    // No SA_RESTART: the blocked read comes back with EINTR.
    struct sigaction saved {};
    set_signal_action(SIGUSR1, note_signal, 0, &saved);
    auto [read_end, write_end] = make_pipe();
    ASSERT_TRUE(read_end && write_end);
    const pthread_t reader = pthread_self();
    std::thread other([&, fd = write_end.get()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        [[maybe_unused]] const ssize_t n = ::write(fd, "k", 1);
    });
    char byte = 0;
    EXPECT_EQ(read_some(read_end.get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'k');
    other.join();
    restore_signal_action(SIGUSR1, saved);
}

TEST(MakePipe, BothEndsCloseOnExec) {
    auto [read_end, write_end] = make_pipe();
    ASSERT_TRUE(read_end && write_end);
    for (const int fd : {read_end.get(), write_end.get()}) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

}  // namespace
}  // namespace corvamel
