/* Watches, from outside a player, when a flash shows on the X screen and
 * when a beep reaches SDL's disk audio file. Prints one line per event:
 *   flash MICROSECONDS      the pixel at X Y turned bright
 *   beep MICROSECONDS       a loud sample after a quiet stretch was played
 * on CLOCK_MONOTONIC. The disk driver writes a device buffer of BUFFER
 * samples and then sleeps for as long as it lasts: the buffer plays from the
 * moment it is written. Its file is buffered by the C library, so the file
 * grows only when 4 KiB have gathered (or a larger buffer is written): the
 * last device buffer in it was written as it grew, and a sample N samples
 * before the file's new end plays (BUFFER - N) / RATE after that.
 * usage: flash_beep_watch X Y DISK_FILE RATE BUFFER SECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: flash_beep_watch X Y DISK_FILE RATE BUFFER SECONDS\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const char* disk = argv[3];
    const double rate = atof(argv[4]);
    const long buffer = atol(argv[5]);
    const long long end = now_us() + (long long)(atof(argv[6]) * 1e6);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "flash_beep_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    FILE* sound = NULL;
    int bright = 1; /* wait for a dark screen first */
    long quiet = 0; /* quiet samples in a row */
    long samples = 0;
    const struct timespec pause = {0, 1000000};
    while (now_us() < end) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const long long seen = now_us();
        if (image != NULL) {
            const unsigned long pixel = XGetPixel(image, 0, 0);
            const int level = (int)(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)) / 3;
            XDestroyImage(image);
            if (!bright && level > 180) {
                bright = 1;
                printf("flash %lld\n", seen);
            } else if (bright && level < 60) {
                bright = 0;
            }
        }
        if (sound == NULL) sound = fopen(disk, "rb");
        if (sound != NULL) {
            const long long grown = now_us();
            long onsets[64];
            int count = 0;
            short s;
            clearerr(sound);
            while (fread(&s, 2, 1, sound) == 1) {
                const int loud = s > 1000 || s < -1000; /* the beep peaks at 16000 */
                if (loud && quiet > rate / 4 && count < 64) onsets[count++] = samples;
                quiet = loud ? 0 : quiet + 1;
                ++samples;
            }
            for (int i = 0; i < count; ++i)
                printf("beep %lld\n", grown + (long long)((buffer - (samples - onsets[i])) * 1e6 / rate));
        }
        fflush(stdout);
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 0;
}
