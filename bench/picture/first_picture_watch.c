/* Times a player from its exec to its first picture on the X screen: starts
 * COMMAND, then looks at a grid of pixels across the root window every
 * half millisecond until one of them turns white (the recording's first
 * picture is white; the screen is black before). Prints the milliseconds
 * from the fork to the first white pixel seen, or "none" after SECONDS,
 * and ends the player.
 * usage: first_picture_watch SECONDS COMMAND [ARG...] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

enum { kGrid = 12 };

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: first_picture_watch SECONDS COMMAND [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "first_picture_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const long long start = now_us();
    const long long end = start + (long long)(atof(argv[1]) * 1e6);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const struct timespec pause = {0, 500000};
    long long seen = -1;
    while (seen < 0 && now_us() < end) {
        for (int gy = 1; gy < kGrid && seen < 0; ++gy) {
            for (int gx = 1; gx < kGrid && seen < 0; ++gx) {
                XImage* image = XGetImage(display, root, width * gx / kGrid, height * gy / kGrid, 1, 1, AllPlanes,
                                          ZPixmap);
                if (image == NULL) continue;
                const unsigned long pixel = XGetPixel(image, 0, 0);
                XDestroyImage(image);
                if (((pixel >> 16) & 255) > 220 && ((pixel >> 8) & 255) > 220 && (pixel & 255) > 220)
                    seen = now_us();
            }
        }
        if (seen < 0) nanosleep(&pause, NULL);
    }
    if (seen < 0) printf("none\n");
    else printf("%.1f\n", (double)(seen - start) / 1000.0);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XCloseDisplay(display);
    return 0;
}
