/* The tempo benchmark's reference for the speech speed-up: a plain C program that
 * changes the speed of a 16-bit WAV with libsonic called directly, in blocks of 2048
 * frames, and writes the result as a 16-bit WAV (the header's sizes are left 0).
 * Usage: sonic_speed IN.wav OUT.wav SPEED */
#include <sonic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kBlock = 2048 };

static unsigned Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned Read32(const unsigned char* p) { return Read16(p) | (Read16(p + 2) << 16); }

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    if (!in || !out) return 1;
    unsigned char header[44];
    if (fread(header, 1, 44, in) != 44 || memcmp(header, "RIFF", 4) || Read16(header + 34) != 16) return 1;
    int channels = (int)Read16(header + 22), rate = (int)Read32(header + 24);
    memset(header + 4, 0, 4);
    memset(header + 40, 0, 4);
    fwrite(header, 1, 44, out);
    sonicStream stream = sonicCreateStream(rate, channels);
    sonicSetSpeed(stream, (float)atof(argv[3]));
    short* samples = malloc(sizeof(short) * kBlock * channels);
    size_t n;
    int got;
    do {
        n = fread(samples, sizeof(short) * channels, kBlock, in);
        if (n > 0) sonicWriteShortToStream(stream, samples, (int)n);
        else sonicFlushStream(stream);
        while ((got = sonicReadShortFromStream(stream, samples, kBlock)) > 0)
            fwrite(samples, sizeof(short) * channels, (size_t)got, out);
    } while (n > 0);
    sonicDestroyStream(stream);
    free(samples);
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
