namespace platform{int stub_net=0;}
