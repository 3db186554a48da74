/*
 * Holds a patch that feeds known values to the first and last input of each type, and the replies
 * a server gives for them. A value changed in the patch must be changed in the replies too.
 */
#include "ValuesPatch.h"

const char* const valuesPatch = R"(load xserver

module first Integer 40 40 80 40
  value 7
module last Integer 40 100 80 40
  value -3
module ratio Real 40 160 80 40
  value 0.25
module name Text 40 220 80 40
  value "patch"
module other Text 40 280 80 40
  value "last one"
module page Text 40 340 80 40
  value "<html><body><p>i0=$i0 r0=$r0 s0=$s0</p><p>i3=$i3 r3=$r3 s3=$s3</p></body></html>"
module on Integer 200 -40 80 40
  value 1
module srv XServer 200 40 150 320
  port PORT
  numberOutputValues 4

link first.out srv.int_0
link last.out srv.int_9
link ratio.out srv.real_0
link name.out srv.string_0
link other.out srv.string_9
link page.out srv.templateText
link on.out srv.readInput
)";

namespace servedValues {

// Inputs 1 to 8 have no link and read as zero, or as empty text among the strings.
const std::string integers = "7,0,0,0,0,0,0,0,0,-3";
const std::string reals =
    "0.250000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000";
const std::string strings = "patch,,,,,,,,,last one";
// Nothing is linked to input 3, so its three references show 0, 0.000000 and nothing.
const std::string page =
    "<html><body><p>i0=7 r0=0.250000 s0=patch</p><p>i3=0 r3=0.000000 s3=</p></body></html>";

}  // namespace servedValues
