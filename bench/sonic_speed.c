/* The tempo benchmark's reference for the speech speed-up: a plain C program that
 * changes the speed of a 16-bit WAV with libsonic called directly (its default
 * quality), fed 2048 frames of the file's 16-bit samples at a time and read in its own
 * 16-bit samples 2048 frames at a time, and writes the result as a 32-bit float WAV
 * (the samples times 1/32768), the format and amount the player's test device writes.
 * Usage: sonic_speed IN.wav OUT.wav SPEED */
#include <sonic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kBlock = 2048 };

static unsigned Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned Read32(const unsigned char* p) { return Read16(p) | (Read16(p + 2) << 16); }

static void Put32(unsigned char* p, unsigned v)
{
    p[0] = v & 255, p[1] = (v >> 8) & 255, p[2] = (v >> 16) & 255, p[3] = (v >> 24) & 255;
}

/* A float WAV header for `frames` frames. */
static void FloatHeader(unsigned char* h, int channels, int rate, unsigned long frames)
{
    unsigned data = (unsigned)(frames * 4 * (unsigned)channels);
    memcpy(h, "RIFFxxxxWAVEfmt ", 16);
    Put32(h + 4, 36 + data);
    Put32(h + 16, 16);
    h[20] = 3, h[21] = 0; /* IEEE float */
    h[22] = (unsigned char)channels, h[23] = 0;
    Put32(h + 24, (unsigned)rate);
    Put32(h + 28, (unsigned)rate * 4 * (unsigned)channels);
    h[32] = (unsigned char)(4 * channels), h[33] = 0;
    h[34] = 32, h[35] = 0;
    memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    if (!in || !out) return 1;
    unsigned char header[44];
    if (fread(header, 1, 44, in) != 44 || memcmp(header, "RIFF", 4) || Read16(header + 34) != 16) return 1;
    int channels = (int)Read16(header + 22), rate = (int)Read32(header + 24);
    FloatHeader(header, channels, rate, 0);
    fwrite(header, 1, 44, out);
    sonicStream stream = sonicCreateStream(rate, channels);
    sonicSetSpeed(stream, (float)atof(argv[3]));
    short* samples = malloc(sizeof(short) * kBlock * channels);
    float* floats = malloc(sizeof(float) * kBlock * channels);
    size_t n;
    unsigned long written = 0;
    int got;
    do {
        n = fread(samples, sizeof(short) * channels, kBlock, in);
        if (n > 0) sonicWriteShortToStream(stream, samples, (int)n);
        else sonicFlushStream(stream);
        while ((got = sonicReadShortFromStream(stream, samples, kBlock)) > 0) {
            for (int i = 0; i < got * channels; i++) floats[i] = samples[i] * (1.0f / 32768.0f);
            fwrite(floats, sizeof(float) * channels, (size_t)got, out);
            written += (unsigned long)got;
        }
    } while (n > 0);
    sonicDestroyStream(stream);
    free(samples);
    free(floats);
    fclose(in);
    FloatHeader(header, channels, rate, written);
    if (fseek(out, 0, SEEK_SET) == 0) fwrite(header, 1, 44, out);
    return fclose(out) == 0 ? 0 : 1;
}
