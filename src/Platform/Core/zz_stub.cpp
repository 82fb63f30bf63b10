namespace platform{int stub_core=0;}
