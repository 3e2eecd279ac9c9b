/* The platform's private-profile functions as a judge for our INI reader and
 * writer. Built with MinGW and run under Wine by tests/common/ini_judge_test.
 *
 *   ini_judge.exe REQUESTS ANSWERS
 *
 * Each line of REQUESTS is one call; its fields are separated by one blank
 * and written in hexadecimal ("-" for the empty text), so that any byte can
 * reach the call:
 *   A                          the ANSI code page, in decimal
 *   V file section key default GetPrivateProfileStringA, 2048-byte buffer
 *   K file section             the same with a NULL key: the key listing
 *   E file section             GetPrivateProfileSectionA
 *   S file                     GetPrivateProfileSectionNamesA
 *   W file section key value   WritePrivateProfileStringA
 * Each answer is one line: the call's result in decimal, a blank, and the
 * bytes it put in the buffer (as many as the result counts) in hexadecimal.
 * A write answers 1 or 0 and no bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kValueBufferBytes = 2048, kListBufferBytes = 1 << 20, kFieldCount = 5 };

static char listBuffer[kListBufferBytes];

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Decodes one field in place; returns 0 on a malformed field. */
static int DecodeField(char* field) {
    if (strcmp(field, "-") == 0) {
        field[0] = '\0';
        return 1;
    }
    size_t length = strlen(field);
    if (length % 2 != 0) return 0;
    for (size_t i = 0; i < length / 2; ++i) {
        const int high = HexDigit(field[2 * i]);
        const int low = HexDigit(field[2 * i + 1]);
        if (high < 0 || low < 0) return 0;
        field[i] = (char)(high * 16 + low);
    }
    field[length / 2] = '\0';
    return 1;
}

static void Answer(FILE* out, long result, const char* bytes, size_t count) {
    fprintf(out, "%ld ", result);
    for (size_t i = 0; i < count; ++i) fprintf(out, "%02x", (unsigned char)bytes[i]);
    fputc('\n', out);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ini_judge REQUESTS ANSWERS\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    if (in == NULL || out == NULL) {
        fprintf(stderr, "ini_judge: cannot open the request or answer file\n");
        return 2;
    }
    static char line[1 << 22];
    while (fgets(line, sizeof line, in) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        char* fields[kFieldCount] = {0};
        int count = 0;
        for (char* field = strtok(line, " "); field != NULL && count < kFieldCount;
             field = strtok(NULL, " ")) {
            fields[count++] = field;
        }
        if (count == 0) continue;
        for (int i = 1; i < count; ++i) {
            if (!DecodeField(fields[i])) {
                fprintf(stderr, "ini_judge: malformed field\n");
                return 2;
            }
        }
        const char kind = fields[0][0];
        if (kind == 'A' && count == 1) {
            fprintf(out, "%u\n", GetACP());
        } else if (kind == 'V' && count == 5) {
            char value[kValueBufferBytes];
            memset(value, 0x7f, sizeof value);
            const DWORD result = GetPrivateProfileStringA(fields[2], fields[3], fields[4], value,
                                                          sizeof value, fields[1]);
            Answer(out, (long)result, value, result);
        } else if (kind == 'K' && count == 3) {
            const DWORD result = GetPrivateProfileStringA(fields[2], NULL, "", listBuffer,
                                                          sizeof listBuffer, fields[1]);
            Answer(out, (long)result, listBuffer, result);
        } else if (kind == 'E' && count == 3) {
            const DWORD result =
                GetPrivateProfileSectionA(fields[2], listBuffer, sizeof listBuffer, fields[1]);
            Answer(out, (long)result, listBuffer, result);
        } else if (kind == 'S' && count == 2) {
            const DWORD result =
                GetPrivateProfileSectionNamesA(listBuffer, sizeof listBuffer, fields[1]);
            Answer(out, (long)result, listBuffer, result);
        } else if (kind == 'W' && count == 5) {
            const BOOL result =
                WritePrivateProfileStringA(fields[2], fields[3], fields[4], fields[1]);
            Answer(out, result ? 1 : 0, "", 0);
        } else {
            fprintf(stderr, "ini_judge: unknown request\n");
            return 2;
        }
    }
    fclose(out);
    fclose(in);
    return 0;
}
