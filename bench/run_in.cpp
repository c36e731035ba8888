// Starts a program in a folder with standard input and output on files, so
// that hyperfine can time whole processes without a shell in between:
//   corvamel_run_in FOLDER INPUT OUTPUT [NAME=VALUE...] PROGRAM [ARGUMENT...]
// Standard error goes to FOLDER/errors.txt. The program replaces this one
// (exec), so its exit code is the one hyperfine sees.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: corvamel_run_in FOLDER INPUT OUTPUT [NAME=VALUE...] PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 127;
    }
    int in = open(argv[2], O_RDONLY | O_CLOEXEC);
    int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        std::perror("corvamel_run_in");
        return 127;
    }
    int first = 4;
    for (; first < argc && std::strchr(argv[first], '=') && argv[first][0] != '/'; ++first)
        putenv(argv[first]);
    if (first >= argc) return 2;
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    return 127;
}
