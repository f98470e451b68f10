/* A small 8051 program: counts on P1 with a delay loop, keeps a table in code memory. */
#include <8051.h>

__code const unsigned char pattern[16] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                          0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

static void delay(unsigned int n) {
    while (n--) {
        unsigned char i = 200;
        while (i--)
            ;
    }
}

void main(void) {
    unsigned char k = 0;
    for (;;) {
        P1 = pattern[k & 15];
        k++;
        delay(500);
    }
}
